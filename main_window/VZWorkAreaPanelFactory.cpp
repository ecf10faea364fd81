#include "VZWorkAreaPanelFactory.h"

namespace {
IVZWorkAreaPanelFactory* g_factory = nullptr; // not owned
}

IVZWorkAreaPanelFactory* workAreaPanelFactory()
{
    return g_factory;
}

void setWorkAreaPanelFactory(IVZWorkAreaPanelFactory* factory)
{
    g_factory = factory;
}
