#pragma once
// The head band of the chat panel: the visitor's head picture and name (both
// open the visitor card), the page the visitor is browsing as a link, and a
// line with the visits, the conversations, the IP address and the source. It
// holds the panel's tool button box and passes its clicks on as its own
// signals. It only shows data: the panel fills it from a visitor record and
// resets it when the chat closes.
//
// Every visitor text is plain text here: one line, escaped, elided; the page
// link leaves the client through the shell, http and https only. The source
// shows the referrer's percent-escapes decoded; the source and the page title
// end in "…" where their line is too short, again whenever its width changes. A child of
// the chat panel. GUI thread only.

#include "VZDialogInterfaces.h"

#include <QFrame>

class CVZChatToolBarButtonBox;
class CVZLabel;
class CVZSkinObject;
class QLabel;

class CVZChatWindowTitle : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kHeight = 78;
    // The name label's width follows the name within these bounds; a name
    // wider than kNameWideFrom pixels gets kNameWideWidth.
    static constexpr int kNameMinWidth = 55;
    static constexpr int kNameWideFrom = 110;
    static constexpr int kNameWideWidth = 120;
    static constexpr int kNameFontWeight = 75;
    static constexpr int kTextPixelSize = 12;
    enum EVZSkinId
    {
        kHeadOnline = 142,
        kHeadOffline = 143,
    };

    explicit CVZChatWindowTitle(QWidget* parent = nullptr);
    ~CVZChatWindowTitle() override = default;

    static CVZChatWindowTitle* create(QWidget* parent) { return new CVZChatWindowTitle(parent); }

    void setVisitor(TVZVisitorRefer visitor);
    void resetTitle();
    void setButtonsDisabled(bool disabled);
    // true: the box offers lifting the block; false: blocking.
    void setShieldedState(bool shielded);

    CVZLabel* headLabel() const { return m_headLabel; }
    CVZLabel* nameLabel() const { return m_nameLabel; }
    QLabel* pageCaption() const { return m_pageCaption; }
    QLabel* pageLabel() const { return m_pageLabel; }
    QLabel* infoLabel() const { return m_infoLabel; }
    CVZChatToolBarButtonBox* buttonBox() const { return m_buttonBox; }

signals:
    void sendFrequentFileClicked();
    void sendLocalFileClicked();
    void transferButtonClicked();
    void showVisitorCard();
    void shieldVisitorClicked();
    void enabledVisitorClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The info line of the shown visitor, its source elided to the label.
    void showInfo();
    // The page link of the shown visitor, its title elided to the label.
    void showPage();

    CVZLabel* m_headLabel;
    CVZLabel* m_nameLabel;
    QLabel* m_pageCaption;
    QLabel* m_pageLabel;
    QLabel* m_infoLabel;
    CVZChatToolBarButtonBox* m_buttonBox;
    CVZSkinObject* m_skin; // not owned
    // The shown visitor's info line (plain texts); empty after a reset.
    struct SVZInfo
    {
        bool shown = false;
        QString visits, chats, ip, referrer, keyword;
    } m_info;
    // The shown visitor's page (plain texts); empty after a reset.
    struct SVZPage
    {
        bool shown = false;
        QString title, url;
    } m_page;
};
