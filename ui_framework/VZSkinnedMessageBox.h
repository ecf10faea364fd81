#pragma once
// The client's own modal message box, drawn in its skin: a title, a text and
// the buttons 确定 (bit 0) and 取消 (bit 1) of a bit mask. exec() answers 1
// for 确定 and 0 for 取消 or the title bar's close, and runs through the
// process-wide modal runner (VZModalRunner.h), so a test answers it. The
// text is shown as written (plain text). Callers build a box on the stack,
// call exec() and destroy it; the box owns its children. GUI thread.
//
// CVZPermissionMessageBox shows a caller's rich text whose links open one
// stored address (http or https only, through openUrl).
//
// (foundation/VZMessageBox.h is the box shown outside the windows.)

#include "VZWindowBase.h"

#include <QString>

class CVZButton;
class CVZTitleBar;
class QLabel;

class CVZMessageBox : public CVZWindowBase
{
    Q_OBJECT
public:
    enum EVZButtons
    {
        kOk = 0x1,
        kCancel = 0x2,
    };
    static constexpr int kWidth = 260;
    static constexpr int kHeight = 180;

    CVZMessageBox(const QString& title, const QString& text, int buttons, QWidget* parent = nullptr);

    int exec() override;

    CVZTitleBar* titleBar() const { return m_titleBar; }
    CVZButton* okButton() const { return m_okButton; }
    CVZButton* cancelButton() const { return m_cancelButton; }
    QLabel* textLabel() const { return m_textLabel; }
    int buttons() const { return m_buttons; }

public slots:
    void moveWindow(int dx, int dy);

private:
    CVZTitleBar* m_titleBar = nullptr;
    CVZButton* m_okButton = nullptr;
    CVZButton* m_cancelButton = nullptr;
    QLabel* m_textLabel = nullptr;
    QString m_title;
    QString m_text;
    int m_buttons = 0;
};

class CVZPermissionMessageBox : public CVZMessageBox
{
    Q_OBJECT
public:
    CVZPermissionMessageBox(const QString& title, const QString& text, int buttons,
                            QWidget* parent = nullptr);

    void setLinkAddress(const QString& address) { m_link = address; }
    const QString& linkAddress() const { return m_link; }

public slots:
    void onLinkClick();

private:
    QString m_link;
};
