#include "VZSystemSettingWindowHandler.h"

#include "VZOnlineClerkClient.h"

CVZSystemSettingWindowHandler::~CVZSystemSettingWindowHandler()
{
    if (CVZOnlineClerkClient* client = CVZOnlineClerkClient::instance())
        client->forgetWindow(dialog());
}

int CVZSystemSettingWindowHandler::apply(const CVZSystemSetting& setting)
{
    if (CVZOnlineClerkClient* client = CVZOnlineClerkClient::instance()) {
        client->applySystemSetting(setting);
        client->reloadSendKeySetting();
    }
    return 0;
}

int CVZSystemSettingWindowHandler::closed()
{
    CVZOnlineClerkClient* client = CVZOnlineClerkClient::instance();
    return client != nullptr ? client->destroySettingsWindow() : -1;
}
