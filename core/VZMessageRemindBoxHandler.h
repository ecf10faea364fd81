#pragma once
// The message-remind box's handler. openChat and ignore close the box, which
// owns this handler: after that call the handler touches none of its
// members. Reaches the controller through its instance. GUI thread only.

#include "VZDialogInterfaces.h"

class CVZMessageRemindBoxHandler : public IVZMessageRemindBoxHandler
{
public:
    CVZMessageRemindBoxHandler() = default;
    ~CVZMessageRemindBoxHandler() override;

    // Makes the visitor the current chat, shows the main window, closes the box.
    int openChat(TVZVisitorRefer visitor) override;
    int ignore(TVZVisitorRefer visitor) override;
    int closed() override;
};
