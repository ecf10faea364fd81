#include "VZSystemSettingTabPanel.h"

#include "VZTabButton.h"

#include <QVBoxLayout>

namespace vzsettingtabs {

// Skin ids of a tab: normal, pressed, hover.
constexpr int kTabNormal = 94;
constexpr int kTabPressed = 96;
constexpr int kTabHover = 95;
constexpr int kTopMargin = 2;

struct SVZSettingTab
{
    const char* text;
    const char* objectName;
};
// In page order.
constexpr SVZSettingTab kSettingTabs[] = {
    {"常规", "settingsTabGeneral"},
    {"热键", "settingsTabHotKey"},
    {"提醒", "settingsTabRemind"},
};

constexpr const char* kTabPanelStyle =
    "CVZSystemSettingTabPanel{border-width: 24px 1px 1px 1px;border-image: "
    "url(:/Skins/settingtab_bg.png) 24 1 1 1 stretch stretch;}";

} // namespace vzsettingtabs

CVZSystemSettingTabPanel::CVZSystemSettingTabPanel(QWidget* parent) : QFrame(parent)
{
    using namespace vzsettingtabs;
    setObjectName(QStringLiteral("settingsTabs"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kTopMargin, 0, 0);
    column->setSpacing(0);
    int page = 0;
    for (const SVZSettingTab& tab : kSettingTabs) {
        auto* button = new CVZTabButton(this, kTabNormal, kTabPressed, kTabHover);
        button->setObjectName(QString::fromLatin1(tab.objectName));
        button->setText(tr(tab.text));
        connect(button, &CVZTabButton::onTabButtonClick, this, &CVZSystemSettingTabPanel::onTabButtonClick);
        column->addWidget(button);
        m_tabs.insert(page++, button);
    }
    column->addStretch();
    m_tabs.value(0)->setChecked(true);
    setStyleSheet(QString::fromLatin1(kTabPanelStyle));
}

void CVZSystemSettingTabPanel::onTabButtonClick(CVZTabButton* button)
{
    int page = 0;
    for (auto it = m_tabs.constBegin(); it != m_tabs.constEnd(); ++it) {
        const bool clicked = it.value() == button;
        it.value()->setChecked(clicked);
        if (clicked)
            page = it.key();
    }
    if (button != nullptr)
        button->setChecked(true);
    emit changeTitleTab(page);
}
