#pragma once
// The listener registry of the store: views by listener kind (EVZListenerKind).
// The store does not own the views. GUI thread only.

#include "VZUIBase.h"

#include <map>
#include <set>

class CVZDataMonitorBase
{
public:
    using Listeners = std::set<vzuibase::CVZObject*>;

    // A second registration of the same pointer changes nothing.
    virtual void addListener(int kind, vzuibase::CVZObject* view) = 0;
    // Takes the view out of the first kind (in ascending order) that holds it.
    virtual void removeListener(vzuibase::CVZObject* view) = 0;
    // A copy; empty for a kind that has none.
    virtual Listeners listeners(int kind) const = 0;

protected:
    CVZDataMonitorBase() = default;
    // Never deleted through this base.
    ~CVZDataMonitorBase() = default;
    CVZDataMonitorBase(const CVZDataMonitorBase&) = delete;
    CVZDataMonitorBase& operator=(const CVZDataMonitorBase&) = delete;

    std::map<int, Listeners> m_listeners;
};
