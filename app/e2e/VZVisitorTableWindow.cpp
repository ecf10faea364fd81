#include "VZVisitorTableWindow.h"

#include "VZDataModule.h"
#include "VZFilterBar.h"
#include "VZTableWidgetContent.h"

#include <QVBoxLayout>

namespace vzapp {

namespace {

// The work area's layout of the filter bar above the table.
constexpr int kTopMargin = 4;
constexpr int kSpacing = 4;
constexpr int kWidth = 1280;
constexpr int kHeight = 420;

} // namespace

CVZVisitorTableWindow::CVZVisitorTableWindow()
{
    setObjectName("mainWindow");
    setWindowTitle("KWZKF");
    m_filterBar = createFilterBar(nullptr);
    m_table = createVisitorTableFrame(nullptr);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kTopMargin, 0, 0);
    layout->setSpacing(kSpacing);
    layout->addWidget(m_filterBar);
    layout->addWidget(m_table);
    connect(m_filterBar, &CVZFilterBar::webSiteItemActive, m_table, &CVZTableWidgetContent::webSiteFilter);
    connect(m_filterBar, &CVZFilterBar::webSiteItemActive, this, &CVZVisitorTableWindow::onWebsiteChosen);
    resize(kWidth, kHeight);
    show();
}

CVZVisitorTableWindow::~CVZVisitorTableWindow() = default;

void CVZVisitorTableWindow::onWebsiteChosen(int site)
{
    if (site == m_site)
        return;
    m_site = site;
    refreshCounts();
}

void CVZVisitorTableWindow::refreshCounts()
{
    CVZDataModule* store = CVZDataModule::instance();
    int visitors = 0;
    int talking = 0;
    int invited = 0;
    if (m_site == -1) {
        visitors = store->visitorCount();
        store->countAll(talking, invited);
    } else {
        store->countForWebsite(m_site, visitors, talking, invited);
    }
    m_filterBar->setVisitorCount(visitors);
    m_filterBar->setTalkingCount(talking);
    m_filterBar->setInvitedCount(invited);
}

} // namespace vzapp
