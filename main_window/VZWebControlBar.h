#pragma once
// The navigation bar above the management page: back, forward, reload and
// home, and a red message beside them. The bar only emits signals; its
// content moves the view. A child of its content. GUI thread only.

#include <QFrame>

class CVZButton;
class CVZSkinObject;
class QLabel;

class CVZWebControlBar : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kHeight = 29;
    // Skin ids (normal, pressed, hover) of the four buttons.
    enum EVZSkinId
    {
        kBackNormal = 82,
        kBackPressed = 84,
        kBackHover = 83,
        kNextNormal = 79,
        kNextPressed = 81,
        kNextHover = 80,
        kRefreshNormal = 88,
        kRefreshPressed = 90,
        kRefreshHover = 89,
        kHomeNormal = 85,
        kHomePressed = 87,
        kHomeHover = 86,
    };

    explicit CVZWebControlBar(QWidget* parent = nullptr);
    ~CVZWebControlBar() override = default;

    static CVZWebControlBar* create(QWidget* parent) { return new CVZWebControlBar(parent); }

    // Shown in red; an empty text clears the label.
    void setMessage(const QString& text);

    CVZButton* backButton() const { return m_back; }
    CVZButton* nextButton() const { return m_next; }
    CVZButton* refreshButton() const { return m_refresh; }
    CVZButton* homeButton() const { return m_home; }
    QLabel* messageLabel() const { return m_message; }

signals:
    void onBackButtonClick();
    void onNextButtonClick();
    void onRefreshButtonClick();
    void onHomeButtonClick();
    // Declared for the content's slots; no control of the bar emits them.
    void onMyEnterpriseClick();
    void onUserCenterClick();

private:
    CVZSkinObject* m_skin; // not owned
    CVZButton* m_back;
    CVZButton* m_next;
    CVZButton* m_refresh;
    CVZButton* m_home;
    QLabel* m_message;
};
