#pragma once
// The message-remind box: a small pop-up in the corner by the tray that tells
// the clerk of a visitor's message, dialogue request, file offer or transfer,
// with the kind's icon and a one-line, underlined summary. The summary and
// 立即查看 open the chat, 忽略 and the close button dismiss the box, both
// through the box's handler; 15 s without the mouse over it hide it (the core
// keeps it and shows it again with the next reminder). The countdown runs on
// the platform clock (the manual clock in tests).
//
// The core creates the box through the UI object registry and closes it when
// the clerk has opened or ignored it; a closed box deletes itself from the
// event loop and calls its handler no more. Visitor texts are shown as text.
// GUI thread only.

#include "VZDialogInterfaces.h"
#include "VZWindowBase.h"

#include <QString>

#include <memory>

class QFontMetrics;
class CVZLabel;
class CVZTitleBar;
class QLabel;

class CVZMessageRemindWidget : public CVZWindowBase, public CVZMessageRemindBoxBase
{
    Q_OBJECT

public:
    // The kinds of reminder the core passes.
    enum EVZRemindKind
    {
        kRemindMessage = 1,
        kRemindDialogue = 2,
        kRemindFile = 3,
        kRemindTransfer = 4,
    };
    static constexpr int kWidth = 220;
    static constexpr int kHeight = 110;
    static constexpr int kTitleBarHeight = 37;
    static constexpr int kIconSize = 14;
    static constexpr int kSummaryWidth = 180;
    static constexpr unsigned kShowPeriodMs = 15000;
    static constexpr unsigned kAfterLeavePeriodMs = 3000;

    explicit CVZMessageRemindWidget(QWidget* parent = nullptr);
    ~CVZMessageRemindWidget() override;

    // Makes a box and paints it off screen, never shown, so that the first
    // real box finds its style, fonts and pictures loaded.
    static void prepareFirstBox();

    // ---- CVZMessageRemindBoxBase ----
    vzuibase::IVZUIControlBase* getUIControl() override { return this; }
    int setMessage(TVZContactRefer sender, int kind, std::string text) override;

    // ---- vzuibase::IVZUIControlBase ----
    // Places the box in the tray's corner, shows it and counts 15 s.
    void showControl() override;
    // Hides the box for good and deletes it from the event loop.
    int closeControl() override;

    // The one-line summary of a chat-message document: pictures and
    // emoticons as bracketed words, line breaks removed.
    static QString flattenChatText(const QString& xml);
    // The summary on up to two lines of width, joined by "\n" and broken as
    // firstLineLength breaks; the second line elided at the right as
    // QFontMetrics::elidedText elides it. No more of a long text is laid out
    // than can show.
    static QString elidedSummary(const QFontMetrics& metrics, const QString& text, int width);
    // The picture of a kind, empty for an unknown kind.
    static QString kindPicture(int kind);

    // ---- what tests and the screenshots look at ----
    TVZVisitorRefer visitor() const { return m_visitor; }
    int kind() const { return m_kind; }
    bool timerActive() const { return m_timerActive; }
    unsigned timerInterval() const { return m_intervalMs; }
    CVZTitleBar* titleBar() const { return m_titleBar; }
    CVZLabel* ignoreLink() const { return m_ignoreLink; }
    CVZLabel* openLink() const { return m_openLink; }
    CVZLabel* textLabel() const { return m_text; }
    QLabel* iconLabel() const { return m_icon; }

public slots:
    void moveWindow(int dx, int dy);
    void onTimeout();
    void onCancelWindow();
    void onOpenChatWindow();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class CRemindTimer;
    IVZMessageRemindBoxHandler* remindHandler() const;
    void startCountdown(unsigned intervalMs);
    void stopCountdown();

    std::unique_ptr<CRemindTimer> m_timer;
    unsigned m_intervalMs = kShowPeriodMs;
    bool m_timerActive = false;
    bool m_closed = false;
    int m_kind = 0;
    CVZTitleBar* m_titleBar;
    CVZLabel* m_ignoreLink;
    CVZLabel* m_openLink;
    CVZLabel* m_text;
    QLabel* m_icon;
    TVZVisitorRefer m_visitor;
};

// The registry's creator: a box without parent, as its dialog interface.
vzuibase::CVZDialogBase* createMessageRemindBox();
