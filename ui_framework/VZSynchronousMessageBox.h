#pragma once
// Asks once whether the sentences kept on this computer go to the service:
// 同步 (enabled only while the check box is ticked) answers 1, 忽略 and the
// title bar's close 0. Runs through the process-wide modal runner; lives for
// one question on its caller's stack. GUI thread.

#include "VZWindowBase.h"

class CVZPushButton;
class CVZTitleBar;
class QCheckBox;
class QLabel;

class CVZSynchronousMessageBox : public CVZWindowBase
{
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    static constexpr int kHeight = 180;

    explicit CVZSynchronousMessageBox(QWidget* parent = nullptr);

    int exec() override;

    CVZTitleBar* titleBar() const { return m_titleBar; }
    CVZPushButton* syncButton() const { return m_syncButton; }
    CVZPushButton* ignoreButton() const { return m_ignoreButton; }
    QLabel* textLabel() const { return m_textLabel; }
    QCheckBox* checkBox() const { return m_checkBox; }

public slots:
    void moveWindow(int dx, int dy);

private:
    CVZTitleBar* m_titleBar = nullptr;
    CVZPushButton* m_syncButton = nullptr;
    CVZPushButton* m_ignoreButton = nullptr;
    QLabel* m_textLabel = nullptr;
    QCheckBox* m_checkBox = nullptr;
};
