#include "VZReminderSound.h"

#include "VZMessageWindow.h"
#include "VZOnlineClerkClient.h"

#include <cstdint>

namespace {

VZReminderSoundPlayer& player()
{
    static VZReminderSoundPlayer value;
    return value;
}

std::int64_t g_lastMessageSoundTime = 0;

} // namespace

void setReminderSoundPlayer(VZReminderSoundPlayer value)
{
    player() = std::move(value);
}

void resetReminderSoundTime()
{
    g_lastMessageSoundTime = 0;
}

int playReminderSound(unsigned kind, int)
{
    CVZOnlineClerkClient* client = CVZOnlineClerkClient::instance();
    if (kind < 5 || kind > 9 || client == nullptr)
        return 0;
    if (kind == 5) {
        const std::int64_t now = vzplat::utcMilliseconds() / 1000;
        const std::int64_t since = now - g_lastMessageSoundTime;
        if (since < 3)
            return 0; // also when the clock went back
        g_lastMessageSoundTime = now;
    }
    std::string path;
    switch (kind) {
    case 5:
        path = client->messageSoundPath();
        break;
    case 6:
        path = client->signInSoundPath();
        break;
    case 7:
        path = client->receiveFileSoundPath();
        break;
    case 8:
        path = client->dialogueSoundPath();
        break;
    default:
        path = client->transferSoundPath();
        break;
    }
    if (player())
        player()(path);
    return 0;
}
