#include "VZVisitorInNotifyBoxHandler.h"

#include "VZOnlineClerkClient.h"

CVZVisitorInNotifyBoxHandler::~CVZVisitorInNotifyBoxHandler()
{
    if (CVZOnlineClerkClient* client = CVZOnlineClerkClient::instance())
        client->forgetWindow(dialog());
}

int CVZVisitorInNotifyBoxHandler::invite(TVZVisitorRefer visitor)
{
    if (CVZOnlineClerkClient* client = CVZOnlineClerkClient::instance())
        client->inviteFromArrivalBox(visitor);
    return 0;
}

int CVZVisitorInNotifyBoxHandler::directChat(TVZVisitorRefer visitor)
{
    if (CVZOnlineClerkClient* client = CVZOnlineClerkClient::instance())
        client->directChatFromArrivalBox(visitor);
    return 0;
}

int CVZVisitorInNotifyBoxHandler::closed()
{
    CVZOnlineClerkClient* client = CVZOnlineClerkClient::instance();
    return client != nullptr ? client->closeVisitorInNotifyBox() : -1;
}
