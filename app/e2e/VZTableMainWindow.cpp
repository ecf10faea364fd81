#include "VZTableMainWindow.h"

#include "VZDataModule.h"
#include "VZFilterBar.h"
#include "VZVisitorTableWindow.h"

#include <QString>

namespace vzapp {

CVZTableMainWindow::CVZTableMainWindow() : m_window(std::make_unique<CVZVisitorTableWindow>())
{
}

CVZTableMainWindow::~CVZTableMainWindow() = default;

// Each operation is recorded by the stand-in first; the result is the store's.

int CVZTableMainWindow::clearWebsiteFilter()
{
    const int result = CVZHeadlessMainWindow::clearWebsiteFilter();
    m_window->filterBar().clearWebsites();
    return result;
}

void CVZTableMainWindow::setClerkHeadInfo(std::wstring headImagePath, int32_t state, std::string nickName)
{
    CVZHeadlessMainWindow::setClerkHeadInfo(headImagePath, state, nickName);
    m_window->filterBar().setClerkHeadInfo(QString::fromStdWString(headImagePath), state,
                                           QString::fromStdString(nickName));
}

int CVZTableMainWindow::addVisitor(TVZVisitorRefer visitor)
{
    CVZHeadlessMainWindow::addVisitor(visitor);
    const int result = CVZDataModule::instance()->addVisitor(visitor);
    m_window->refreshCounts();
    return result;
}

int CVZTableMainWindow::deleteVisitor(TVZVisitorRefer visitor)
{
    CVZHeadlessMainWindow::deleteVisitor(visitor);
    const int result = CVZDataModule::instance()->deleteVisitor(visitor);
    m_window->refreshCounts();
    return result;
}

int CVZTableMainWindow::updateVisitor(TVZVisitorRefer visitor)
{
    CVZHeadlessMainWindow::updateVisitor(visitor);
    const int result = CVZDataModule::instance()->updateVisitor(visitor);
    m_window->refreshCounts();
    return result;
}

int CVZTableMainWindow::addClerkGroup(TVZClerkGroupRefer group)
{
    CVZHeadlessMainWindow::addClerkGroup(group);
    return CVZDataModule::instance()->addClerkGroup(group);
}

int CVZTableMainWindow::deleteClerkGroup(TVZClerkGroupRefer group)
{
    CVZHeadlessMainWindow::deleteClerkGroup(group);
    return CVZDataModule::instance()->deleteClerkGroup(group);
}

int CVZTableMainWindow::updateClerkGroup(TVZClerkGroupRefer group)
{
    CVZHeadlessMainWindow::updateClerkGroup(group);
    return CVZDataModule::instance()->updateClerkGroup(group);
}

int CVZTableMainWindow::addClerk(TVZClerkRefer clerk)
{
    CVZHeadlessMainWindow::addClerk(clerk);
    return CVZDataModule::instance()->addClerk(clerk);
}

int CVZTableMainWindow::deleteClerk(TVZClerkRefer clerk)
{
    CVZHeadlessMainWindow::deleteClerk(clerk);
    return CVZDataModule::instance()->deleteClerk(clerk);
}

int CVZTableMainWindow::updateClerk(TVZClerkRefer clerk)
{
    CVZHeadlessMainWindow::updateClerk(clerk);
    return CVZDataModule::instance()->updateClerk(clerk);
}

int CVZTableMainWindow::updateClerkStatus(TVZClerkRefer clerk, int32_t previousStatus)
{
    CVZHeadlessMainWindow::updateClerkStatus(clerk, previousStatus);
    return CVZDataModule::instance()->updateClerkStatus(clerk, previousStatus);
}

int CVZTableMainWindow::addWebsite(TVZWebsiteRefer website)
{
    const int result = CVZHeadlessMainWindow::addWebsite(website);
    CVZDataModule::instance()->addWebsite(website);
    m_window->filterBar().addWebsiteRow(website);
    return result; // -1 whatever the store and the bar did
}

int CVZTableMainWindow::deleteWebsite(TVZWebsiteRefer website)
{
    const int result = CVZHeadlessMainWindow::deleteWebsite(website);
    CVZDataModule::instance()->deleteWebsite(website);
    m_window->filterBar().removeWebsiteRow(website);
    return result;
}

int CVZTableMainWindow::updateWebsite(TVZWebsiteRefer website)
{
    const int result = CVZHeadlessMainWindow::updateWebsite(website);
    CVZDataModule::instance()->updateWebsite(website);
    // The window takes the entry away and does not add it again.
    m_window->filterBar().removeWebsiteRow(website);
    return result;
}

int CVZTableMainWindow::clearAllData()
{
    const int result = CVZHeadlessMainWindow::clearAllData();
    CVZDataModule::instance()->clear();
    m_window->filterBar().clearWebsites();
    return result;
}

vzuibase::CVZDialogBase* createTableMainWindow()
{
    return new CVZTableMainWindow;
}

} // namespace vzapp
