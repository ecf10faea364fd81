#pragma once
// What a visitor view of the store (CVZDataModule) is told. A view registers
// this base under ListenerVisitors in its constructor and removes it in its
// destructor. Each call comes after the store has changed; the store ignores
// the answers. GUI thread only.

#include "VZReferObject.h"
#include "VZUIBase.h"

class CVZVisitorDataInterface : public vzuibase::CVZObject
{
public:
    ~CVZVisitorDataInterface() override = default;
    virtual int onAddVisitor(TVZVisitorRefer visitor) = 0;
    virtual int onDeleteVisitor(TVZVisitorRefer visitor) = 0;
    virtual int onUpdateVisitor(TVZVisitorRefer visitor) = 0;
};
