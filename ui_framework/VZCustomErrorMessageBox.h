#pragma once
// A taller box for an error explained in rich text with links (the login
// errors). Links leave the client only for http and https (openUrl). Both
// 确定 and the title bar's close answer 1. The text is the caller's markup:
// a caller escapes any outside text it puts in (htmlEscaped). Runs through
// the process-wide modal runner; lives for one question. GUI thread.

#include "VZWindowBase.h"

class CVZPushButton;
class CVZTitleBar;
class QLabel;

class CVZCustomErrorMessageBox : public CVZWindowBase
{
    Q_OBJECT
public:
    static constexpr int kWidth = 305;
    static constexpr int kHeight = 396;

    explicit CVZCustomErrorMessageBox(QWidget* parent = nullptr);

    void setText(const QString& richText);
    int exec() override;

    CVZTitleBar* titleBar() const { return m_titleBar; }
    QLabel* textLabel() const { return m_textLabel; }
    CVZPushButton* okButton() const { return m_okButton; }

public slots:
    void moveWindow(int dx, int dy);
    void onLabelLinkClick(const QString& link);

private:
    CVZTitleBar* m_titleBar = nullptr;
    QLabel* m_textLabel = nullptr;
    CVZPushButton* m_okButton = nullptr;
};
