#pragma once
// The visitor-arrival box: the core's CVZVisitorInNotifyBoxBase. It announces
// an arriving visitor near the tray corner of the screen (id and web site in
// the title, source, counts and the page being visited) and offers 查看 (the
// hover card), 邀请 and 对话, which reach the core through the box's handler.
// The core makes one box and refills it for every arrival; it closes itself
// 20 s after it was shown, a countdown the mouse pauses while over it.
//
// Rules a caller must know:
// - hideControl hides the box for the next arrival; closeControl ends it:
//   the box deletes itself from the event loop (the core may be inside one
//   of its calls), with its hover card and its handler.
// - A visitor who has gone (left the UI store, or gone off line there) is
//   never invited or offered a chat from the box.
// - Visitor texts are plain text, one line each, cut to the box; the page
//   link leaves the client through the shell, http and https only.
// - The box never takes the focus. Its countdown runs on the platform clock
//   (the manual clock in tests). GUI thread only.

#include "VZDialogInterfaces.h"
#include "VZWindowBase.h"

#include <memory>

class CVZButton;
class CVZDataModule;
class CVZTitleBar;
class CVZVisitorMiniWidget;
class QLabel;

class CVZVisitorInNotifyWidget : public CVZWindowBase, public CVZVisitorInNotifyBoxBase
{
    Q_OBJECT

public:
    static constexpr int kWidth = 280;
    static constexpr int kHeight = 172;
    static constexpr int kTitleBarHeight = 37;
    // Three buttons and their spacing fit the box's width beside a margin.
    static constexpr int kButtonWidth = 70;
    static constexpr int kShowPeriodMs = 20000;
    // After the mouse has left the box.
    static constexpr int kLeavePeriodMs = 3000;
    static constexpr int kMiniCardPeriodMs = 4000;
    // The web site's name in the title is cut to this width.
    static constexpr int kSiteNameMaxWidth = 150;
    // The whole title is cut to the room between the icon and the close
    // button; a label of rich text is not clipped when the box is grabbed.
    static constexpr int kTitleTextMaxWidth = 210;

    // The visitor's picture as the title bar shows it: on a light tile, so
    // that a dark or blue picture reads on the blue bar.
    static QPixmap titleIconPicture(const QPixmap& picture);

    explicit CVZVisitorInNotifyWidget(QWidget* parent = nullptr);
    ~CVZVisitorInNotifyWidget() override;

    // Makes a box and paints it off screen, never shown, so that the first
    // real box finds its style, fonts and pictures loaded.
    static void prepareFirstBox();

    // CVZVisitorInNotifyBoxBase
    vzuibase::IVZUIControlBase* getUIControl() override { return this; }
    int setVisitor(TVZVisitorRefer visitor) override;
    // The web site's mini-window flag, passed before every setVisitor; the
    // box does not use it.
    int reserved(int value) override;

    // IVZUIControlBase: shows the box and gives it 20 s again.
    void showControl() override;
    int closeControl() override;

    TVZVisitorRefer visitor() const { return m_visitor; }
    // True once the shown visitor has left; cleared by the next setVisitor.
    bool visitorGone() const { return m_visitorGone; }
    // 0 while no countdown runs.
    int countdownMs() const { return m_countdownMs; }
    CVZTitleBar* titleBar() const { return m_titleBar; }
    CVZButton* viewButton() const { return m_viewButton; }
    CVZButton* inviteButton() const { return m_inviteButton; }
    CVZButton* chatButton() const { return m_chatButton; }
    QLabel* sourceLabel() const { return m_sourceLabel; }
    QLabel* countsLabel() const { return m_countsLabel; }
    QLabel* pageLabel() const { return m_pageLabel; }
    CVZVisitorMiniWidget* miniCard() const { return m_miniCard; }

public slots:
    void onTimeout();
    void onViewClick();
    void onActiveChattingClick();
    void onInviteChatClick();
    void onCloseWindow();
    void moveWindow(int dx, int dy);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class CCloseTimer;
    class CVisitorWatch;

    void startCountdown(int ms);
    void stopTimer();
    TVZVisitorInNotifyBoxHandler* boxHandler() const;
    // The store told of a change to a visitor; gone: it left or went off line.
    void onStoredVisitor(const TVZVisitorRefer& visitor, bool gone);
    void updateActions();

    std::unique_ptr<CCloseTimer> m_timer;
    TVZVisitorRefer m_visitor;
    CVZDataModule* m_store; // not owned: the process's store
    std::unique_ptr<CVisitorWatch> m_watch;
    CVZTitleBar* m_titleBar;
    CVZButton* m_viewButton;
    CVZButton* m_inviteButton;
    CVZButton* m_chatButton;
    QLabel* m_sourceLabel;
    QLabel* m_countsLabel;
    QLabel* m_pageLabel;
    CVZVisitorMiniWidget* m_miniCard;
    int m_countdownMs = 0;
    bool m_hasVisitor = false;
    bool m_dragged = false; // by the clerk: the box stays where it was put
    bool m_visitorGone = false;
    bool m_showInvite = false;
    bool m_showChat = false;
};

vzuibase::CVZDialogBase* createVisitorInNotifyWidget();
