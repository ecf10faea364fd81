#pragma once
// The settings window's tabs down its left side: 常规, 热键 and 提醒, one
// checked at a time. A press on a tab checks it and names its page through
// changeTitleTab; the window turns the page. A child of the window. GUI
// thread only.

#include <QFrame>
#include <QMap>

class CVZTabButton;

class CVZSystemSettingTabPanel : public QFrame
{
    Q_OBJECT

public:
    // Down to the settings window's button band, less its clearance.
    static constexpr int kHeight = 320;

    explicit CVZSystemSettingTabPanel(QWidget* parent = nullptr);
    ~CVZSystemSettingTabPanel() override = default;

    // The tab of a page, null for an unknown page.
    CVZTabButton* tabButton(int page) const { return m_tabs.value(page, nullptr); }

signals:
    void changeTitleTab(int page);

public slots:
    void onTabButtonClick(CVZTabButton* button);

private:
    QMap<int, CVZTabButton*> m_tabs;
};
