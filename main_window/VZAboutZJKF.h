#pragma once
// The about box: a picture of our own and the program's version. Created
// once by its owner and shown again from the menu; OK and the title bar's
// close button hide it. GUI thread only.

#include "VZWindowBase.h"

class CVZButton;
class CVZTitleBar;
class QLabel;

class CVZAboutZJKF : public CVZWindowBase
{
    Q_OBJECT

public:
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 240;
    static constexpr int kTitleBarHeight = 35;
    enum EVZSkinId
    {
        kWindowIcon = 164,
        kTitleIcon = 168,
        kOkNormal = 39,
        kOkPressed = 41,
        kOkHover = 40,
    };

    explicit CVZAboutZJKF(QWidget* parent = nullptr);
    ~CVZAboutZJKF() override = default;

    CVZTitleBar* titleBar() const { return m_titleBar; }
    QLabel* pictureLabel() const { return m_picture; }
    QLabel* versionLabel() const { return m_versionLabel; }
    CVZButton* okButton() const { return m_okButton; }

public slots:
    // Moves by (dx, dy), except while the box stands at (0, 0).
    void moveWindow(int dx, int dy);

private:
    CVZTitleBar* m_titleBar;
    QLabel* m_picture;
    QLabel* m_versionLabel;
    CVZButton* m_okButton;
};
