#pragma once
// A controller with its work managers and a recording main window, for tests
// of what the windows ask of the core through the main window's handler.

#include "VZClerkWorkManagerSet.h"
#include "VZOnlineClerkClient.h"
#include "VZOnlineClerkMainDialogHandler.h"
#include "VZOnlineClerkModule.h"

#include "../managers/recording_main_dialog.h"

#include <gtest/gtest.h>

#include <memory>

namespace vztest {

class MainWindowServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vzuibase::registerCreator(typeid(CVZOnlineClerkMainDialogBase), &makeRecordingWindow);
        client = std::make_unique<CVZOnlineClerkClient>();
        module = &client->clerkModule();
        auto owned = std::make_unique<CVZClerkWorkManagers>(module);
        managers = owned.get();
        module->setWorkManagers(std::move(owned));
        ASSERT_EQ(client->createMainDialog(), 0);
        window = client->mainDialog();
        ASSERT_NE(window, nullptr);
        managers->setMainDialog(window);
    }

    void TearDown() override
    {
        managers->setMainDialog(nullptr);
        delete window;
        client.reset();
        vzuibase::registerCreator(typeid(CVZOnlineClerkMainDialogBase), nullptr);
    }

    IVZOnlineClerkMainDialogHandler* handler()
    {
        return dynamic_cast<IVZOnlineClerkMainDialogHandler*>(window->handler());
    }

    std::unique_ptr<CVZOnlineClerkClient> client;
    CVZOnlineClerkModule* module = nullptr;
    CVZClerkWorkManagers* managers = nullptr;
    CVZOnlineClerkMainDialogBase* window = nullptr;

private:
    static vzuibase::CVZDialogBase* makeRecordingWindow() { return new NameRecordingMainDialog; }
};

} // namespace vztest
