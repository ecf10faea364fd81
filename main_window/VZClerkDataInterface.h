#pragma once
// What a clerk view of the store (CVZDataModule) is told. A view registers
// this base under ListenerClerks in its constructor and removes it in its
// destructor. Each call comes after the store has changed; the store ignores
// the answers. GUI thread only.

#include "VZReferObject.h"
#include "VZUIBase.h"

class CVZClerkDataInterface : public vzuibase::CVZObject
{
public:
    ~CVZClerkDataInterface() override = default;
    virtual int onAddClerk(TVZClerkRefer clerk) = 0;
    virtual int onDeleteClerk(TVZClerkRefer clerk) = 0;
    virtual int onUpdateClerk(TVZClerkRefer clerk) = 0;
    // The clerk object already holds the new status.
    virtual int onClerkStatusChange(TVZClerkRefer clerk, int oldStatus) = 0;
};
