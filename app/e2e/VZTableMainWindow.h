#pragma once
// The main window of kwzkf_e2e until the real one exists: the recording
// stand-in (the headless end-to-end checks and the driver's window commands
// keep working), whose visitor, clerk, clerk-group and web-site operations
// and clear-all also reach the UI data store, as the real window's work area
// forwards them, and whose visitor table window shows the store. It answers
// what the store answers. GUI thread only.

#include "VZHeadlessMainWindow.h"

#include <memory>

namespace vzapp {

class CVZVisitorTableWindow;

class CVZTableMainWindow : public CVZHeadlessMainWindow
{
public:
    CVZTableMainWindow();
    ~CVZTableMainWindow() override;

    int clearWebsiteFilter() override;
    void setClerkHeadInfo(std::wstring headImagePath, int32_t state, std::string nickName) override;
    int addVisitor(TVZVisitorRefer visitor) override;
    int deleteVisitor(TVZVisitorRefer visitor) override;
    int updateVisitor(TVZVisitorRefer visitor) override;
    int addClerkGroup(TVZClerkGroupRefer group) override;
    int deleteClerkGroup(TVZClerkGroupRefer group) override;
    int updateClerkGroup(TVZClerkGroupRefer group) override;
    int addClerk(TVZClerkRefer clerk) override;
    int deleteClerk(TVZClerkRefer clerk) override;
    int updateClerk(TVZClerkRefer clerk) override;
    int updateClerkStatus(TVZClerkRefer clerk, int32_t previousStatus) override;
    int addWebsite(TVZWebsiteRefer website) override;
    int deleteWebsite(TVZWebsiteRefer website) override;
    int updateWebsite(TVZWebsiteRefer website) override;
    int clearAllData() override;

private:
    std::unique_ptr<CVZVisitorTableWindow> m_window;
};

// The creator main registers for the main-window interface.
vzuibase::CVZDialogBase* createTableMainWindow();

} // namespace vzapp
