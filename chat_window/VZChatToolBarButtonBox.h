#pragma once
// The row of buttons in the chat head: send a file (a two-part button whose
// arrow opens a menu of a frequent or a local file), transfer the visitor,
// and block the visitor or lift the block (one of the two is shown). The box
// only turns clicks into signals; the chat title passes them on. A child of
// the chat title. GUI thread only.

#include <QFrame>

class CVZCombinButton;
class CVZPushButton;
class QAction;
class QMenu;

class CVZChatToolBarButtonBox : public QFrame
{
    Q_OBJECT

public:
    // Skin ids in the buttons' constructor order.
    enum EVZSkinId
    {
        kSendFileLeftNormal = 57,
        kSendFileLeftPressed = 59,
        kSendFileLeftActive = 58,
        kSendFileLeftHover = 60,
        kSendFileLeftDisabled = 61,
        kSendFileRightNormal = 62,
        kSendFileRightPressed = 64,
        kSendFileRightActive = 63,
        kSendFileRightHover = 65,
        kSendFileRightDisabled = 66,
        kTransferNormal = 67,
        kTransferPressed = 69,
        kTransferHover = 68,
        kTransferDisabled = 70,
        kBlockNormal = 75,
        kBlockPressed = 77,
        kBlockHover = 76,
        kBlockDisabled = 78,
        kUnblockNormal = 71,
        kUnblockPressed = 73,
        kUnblockHover = 72,
        kUnblockDisabled = 74,
    };
    static constexpr int kButtonSpacing = 5;

    explicit CVZChatToolBarButtonBox(QWidget* parent = nullptr);
    ~CVZChatToolBarButtonBox() override = default;

    static CVZChatToolBarButtonBox* create(QWidget* parent) { return new CVZChatToolBarButtonBox(parent); }

    void setButtonsDisabled(bool disabled);
    // true: the unblock button in place of the block button; false: back.
    void setShieldedState(bool shielded);

    CVZCombinButton* sendFileButton() const { return m_sendFile; }
    CVZPushButton* transferButton() const { return m_transfer; }
    CVZPushButton* blockButton() const { return m_block; }
    CVZPushButton* unblockButton() const { return m_unblock; }
    QMenu* fileMenu() const { return m_fileMenu; }
    QAction* frequentFileAction() const { return m_frequentFileAction; }
    QAction* localFileAction() const { return m_localFileAction; }

signals:
    void OnSendFileButtonClicked();
    void OnTransferButtonClicked();
    void OnShieldedButtonClicked();
    void OnEnabledButtonClicked();
    void OnSendFrequentFileClicked();
    void OnSendLocalFileClicked();

public slots:
    void onShieldedButtonEvent();
    void onEnabledButtonEvent();
    // Pops the file menu up right under the send-file button's left edge.
    void onShowMenu();

private:
    CVZCombinButton* m_sendFile;
    CVZPushButton* m_transfer;
    CVZPushButton* m_block;
    CVZPushButton* m_unblock;
    QMenu* m_fileMenu;
    QAction* m_frequentFileAction;
    QAction* m_localFileAction;
};
