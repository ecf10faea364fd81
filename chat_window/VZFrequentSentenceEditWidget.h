#pragma once
// The dialog that adds or modifies one of the clerk's own frequent
// sentences: its group (the clerk's groups, read once from the core when the
// dialog is built), a title of 1 to 100 characters and a content of 2 to
// 10000 characters (UTF-16 units, not trimmed). 确定 accepts only valid input;
// each refusal is a message box and the dialog stays open with the input as
// it was. The dialog sends nothing: its opener reads the getters after an
// accepted exec().
//
// Built by its opener for one use; exec() runs through the process-wide
// modal runner. The core's handler is not owned and is read only in the
// constructor. GUI thread only.

#include "VZWindowBase.h"

#include <QString>

class CVZButton;
class CVZTitleBar;
class IVZOnlineClerkMainDialogHandler;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class CVZFrequentSentenceEditWidget : public CVZWindowBase
{
    Q_OBJECT

public:
    enum EVZMode
    {
        ModeAdd = 0,
        ModeModify = 1,
    };

    // The refusals of 确定, in the order they are checked.
    static const char* const kTitleEmpty;      // "常用语标题不能为空!"
    static const char* const kContentTooShort; // "常用语长度不能小于2个字"
    static const char* const kContentTooLong;  // "常用语长度不能大于10000个字"
    static const char* const kRefusalTitle;    // "提示信息"
    static constexpr int kMaxTitleLength = 100;
    static constexpr int kMinContentLength = 2;
    static constexpr int kMaxContentLength = 10000;
    static constexpr int kWidth = 440;
    static constexpr int kHeight = 300;

    // core may be null: the group list then stays empty.
    explicit CVZFrequentSentenceEditWidget(IVZOnlineClerkMainDialogHandler* core, QWidget* parent = nullptr);
    ~CVZFrequentSentenceEditWidget() override;

    int exec() override;

    // Stores the mode; ModeAdd and ModeModify also name the dialog in its
    // title bar, any other value leaves the title as it was.
    void setMode(int mode);
    int mode() const { return m_mode; }
    // Selects the group entry of exactly this id; none such keeps the selection.
    void setGroupId(int groupId);
    void setTitle(const QString& title);
    void setContent(const QString& content);
    // The current group's id; 0 when there is no group.
    int groupId() const;
    QString title() const;
    QString content() const;

    // For tests, the test driver and the screenshots.
    CVZTitleBar* titleBar() const { return m_titleBar; }
    QComboBox* groupCombo() const { return m_groupCombo; }
    QLineEdit* titleEdit() const { return m_titleEdit; }
    QPlainTextEdit* contentEdit() const { return m_contentEdit; }
    CVZButton* okButton() const { return m_okButton; }
    CVZButton* cancelButton() const { return m_cancelButton; }

public slots:
    void onOkClicked();
    void moveWindow(int dx, int dy);

private:
    void fillGroups(IVZOnlineClerkMainDialogHandler* core);
    void refuse(const char* text);

    QLabel* m_groupLabel = nullptr;
    QComboBox* m_groupCombo = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLineEdit* m_titleEdit = nullptr;
    QLabel* m_contentLabel = nullptr;
    QPlainTextEdit* m_contentEdit = nullptr;
    CVZButton* m_okButton = nullptr;
    CVZButton* m_cancelButton = nullptr;
    CVZTitleBar* m_titleBar = nullptr;
    int m_mode = ModeAdd;
};
