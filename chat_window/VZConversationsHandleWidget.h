#pragma once
// The conversation-handling dialog: the clerk classifies the conversation
// that ends (chat type of the visitor's web site, handled or not, a remark of
// at most 500 characters). 提交 keeps the three results and accepts; a longer
// remark is refused with a message box and the dialog stays open. The check
// box "下次不再显示处理窗口" switches the setting that has the core open this
// dialog, stored at once through the core, even when the dialog is then
// cancelled. The dialog itself sends nothing.
//
// Built on the stack by the chat panel for one use: setConversationInfo once,
// exec() (through the process-wide modal runner), then the results after
// Accepted. The core's handler is not owned; the opener calls onOpenerGone
// when it goes with it. GUI thread only.

#include "VZWindowBase.h"

#include <QString>

#include <map>
#include <string>

class CVZButton;
class CVZComboBox;
class CVZComboBoxItemDelegate;
class CVZTitleBar;
class IVZOnlineClerkMainDialogHandler;
class QCheckBox;
class QLabel;
class QPlainTextEdit;

class CVZConversationsHandleWidget : public CVZWindowBase
{
    Q_OBJECT

public:
    // Entries of the handling-state combo.
    enum EVZHandleStateIndex
    {
        StateIndexNotHandled = 0,
        StateIndexHandled = 1,
    };

    static const char* const kRemarkTooLong;     // "处理意见内容长度不能超出500个字符！"
    static const char* const kRefusalTitle;      // "提示信息"
    static const char* const kDoNotShowAgain;    // the check box
    static constexpr int kMaxRemarkLength = 500; // UTF-16 units
    static constexpr int kWidth = 350;
    static constexpr int kHeight = 286;

    explicit CVZConversationsHandleWidget(IVZOnlineClerkMainDialogHandler* core, QWidget* parent = nullptr);
    ~CVZConversationsHandleWidget() override;

    int exec() override;

    // The visitor whose conversation is classified, in the title bar (shown
    // as plain text on one line).
    void setVisitorName(const QString& name);
    // Once per dialog: the kept choice and the site's chat types (id to UTF-8
    // name), listed in ascending id order. An index out of range leaves its
    // combo without a current entry.
    void setConversationInfo(int chatTypeIndex, const std::map<int, std::string>& chatTypes, int stateIndex,
                             const QString& remark);

    // The results of the last valid 提交; the chat-type index is -1 when the
    // site has no chat types.
    int classificationIndex() const { return m_classificationIndex; }
    int handleStateIndex() const { return m_handleStateIndex; }
    QString handleRemark() const { return m_handleRemark; }
    const std::map<int, std::string>& chatTypes() const { return m_chatTypes; }

    // For tests, the test driver and the screenshots.
    CVZTitleBar* titleBar() const { return m_titleBar; }
    CVZComboBox* chatTypeCombo() const { return m_chatTypeCombo; }
    CVZComboBox* handleStateCombo() const { return m_handleStateCombo; }
    QPlainTextEdit* remarkEdit() const { return m_remarkEdit; }
    QCheckBox* remindCheckBox() const { return m_remindCheckBox; }
    CVZButton* submitButton() const { return m_submitButton; }
    CVZButton* cancelButton() const { return m_cancelButton; }

public slots:
    void onConversationFinish();
    void onSetRemindClassification(bool checked);
    // The window that opened the dialog goes, with the core's handler: the
    // dialog closes as cancelled and asks nothing more of the core.
    void onOpenerGone();

private:
    QLabel* makeCaption(const char* caption);
    // True when the remark fits; else the refusal has been shown.
    bool checkRemarkLength();

    IVZOnlineClerkMainDialogHandler* m_core; // not owned; null once the opener went
    CVZTitleBar* m_titleBar = nullptr;
    QLabel* m_chatTypeCaption = nullptr;
    QLabel* m_handleStateCaption = nullptr;
    QLabel* m_remarkCaption = nullptr;
    CVZComboBox* m_chatTypeCombo = nullptr;
    CVZComboBox* m_handleStateCombo = nullptr;
    CVZComboBoxItemDelegate* m_comboDelegate = nullptr; // child, made after the combos that use it
    QPlainTextEdit* m_remarkEdit = nullptr;
    QCheckBox* m_remindCheckBox = nullptr;
    CVZButton* m_submitButton = nullptr;
    CVZButton* m_cancelButton = nullptr;
    std::map<int, std::string> m_chatTypes;
    int m_classificationIndex = 0;
    int m_handleStateIndex = 0;
    QString m_handleRemark;
};
