#pragma once
// A controller with the main window's handler over it and the clerk's
// settings in a private folder, for tests of the settings the windows read
// and store through the handler.

#include "../foundation/config_test_env.h"
#include "VZOnlineClerkClient.h"
#include "VZOnlineClerkMainDialogHandler.h"
#include "VZUserConfig.h"

#include <gtest/gtest.h>

namespace vztest {

class SettingsHandlerTest : public ConfigTestEnv
{
protected:
    void SetUp() override
    {
        ConfigTestEnv::SetUp();
        g_userConfig.setUser("tester");
        handler.setClient(&client);
        handler.setModule(&client.clerkModule());
    }

    CVZOnlineClerkClient client;
    CVZOnlineClerkMainDialogHandler handler;
};

} // namespace vztest
