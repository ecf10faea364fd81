#include "VZMessageRemindBoxHandler.h"

#include "VZOnlineClerkClient.h"

CVZMessageRemindBoxHandler::~CVZMessageRemindBoxHandler()
{
    if (CVZOnlineClerkClient* client = CVZOnlineClerkClient::instance())
        client->forgetWindow(dialog());
}

int CVZMessageRemindBoxHandler::openChat(TVZVisitorRefer visitor)
{
    CVZOnlineClerkClient* client = CVZOnlineClerkClient::instance();
    if (client == nullptr)
        return -1;
    const int result = client->openChatFromRemindBox(TVZContactRefer(visitor));
    // Closes the box, which owns this handler: nothing of ours is used after.
    client->destroyMessageRemindBox();
    return result;
}

int CVZMessageRemindBoxHandler::ignore(TVZVisitorRefer)
{
    CVZOnlineClerkClient* client = CVZOnlineClerkClient::instance();
    return client != nullptr ? client->destroyMessageRemindBox() : -1;
}

int CVZMessageRemindBoxHandler::closed()
{
    CVZOnlineClerkClient* client = CVZOnlineClerkClient::instance();
    return client != nullptr ? client->destroyMessageRemindBox() : -1;
}
