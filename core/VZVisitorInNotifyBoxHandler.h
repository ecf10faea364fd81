#pragma once
// The visitor-arrival box's handler. invite and directChat leave the box
// open; closed hides it and the controller keeps it for the next visitor.
// Reaches the controller through its instance. GUI thread only.

#include "VZDialogInterfaces.h"

class CVZVisitorInNotifyBoxHandler : public TVZVisitorInNotifyBoxHandler
{
public:
    CVZVisitorInNotifyBoxHandler() = default;
    ~CVZVisitorInNotifyBoxHandler() override;

    int invite(TVZVisitorRefer visitor) override;
    int directChat(TVZVisitorRefer visitor) override;
    int closed() override;
};
