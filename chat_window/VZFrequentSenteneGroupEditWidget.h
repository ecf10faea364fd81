#pragma once
// The dialog that adds or renames one of the clerk's own sentence groups: a
// name of 1 to 60 characters (UTF-16 units, not trimmed, so one space is a
// name). 确定 accepts only a name that is not empty; the refusal is a message
// box and the dialog stays open. The group id is only carried for the
// opener. The dialog sends nothing.
//
// Built by its opener for one use; exec() runs through the process-wide
// modal runner. GUI thread only.

#include "VZWindowBase.h"

#include <QString>

class CVZButton;
class CVZTitleBar;
class QLabel;
class QLineEdit;

class CVZFrequentSenteneGroupEditWidget : public CVZWindowBase
{
    Q_OBJECT

public:
    enum EVZMode
    {
        ModeAdd = 0,
        ModeModify = 1,
    };

    static const char* const kNameEmpty;    // "常用语分类不能为空！"
    static const char* const kRefusalTitle; // "提示"
    static constexpr int kMaxNameLength = 60;
    static constexpr int kWidth = 324;
    static constexpr int kHeight = 212;

    explicit CVZFrequentSenteneGroupEditWidget(QWidget* parent = nullptr);
    ~CVZFrequentSenteneGroupEditWidget() override;

    int exec() override;

    // Stores the mode; ModeAdd and ModeModify also name the dialog in its
    // title bar, any other value leaves the title as it was.
    void setMode(int mode);
    int mode() const { return m_mode; }
    void setGroupId(int groupId) { m_groupId = groupId; }
    int groupId() const { return m_groupId; }
    void setGroupName(const QString& name);
    QString groupName() const;

    // For tests, the test driver and the screenshots.
    CVZTitleBar* titleBar() const { return m_titleBar; }
    QLineEdit* nameEdit() const { return m_nameEdit; }
    CVZButton* okButton() const { return m_okButton; }
    CVZButton* cancelButton() const { return m_cancelButton; }

public slots:
    void onOkClicked();
    void moveWindow(int dx, int dy);

private:
    int m_mode = ModeAdd;
    int m_groupId = -1;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    CVZButton* m_okButton = nullptr;
    CVZButton* m_cancelButton = nullptr;
    CVZTitleBar* m_titleBar = nullptr;
};
