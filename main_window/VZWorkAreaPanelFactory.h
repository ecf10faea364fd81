#pragma once
// Makes the work area's chat and frequent-content panels, which live in
// higher window folders: the program sets a factory before the main window
// is made; without one (or when it makes none) the work area runs without
// them. The factory is not owned and outlives every work area. GUI thread.

class IVZChatPanel;
class IVZFrequentPanel;

class IVZWorkAreaPanelFactory
{
public:
    virtual ~IVZWorkAreaPanelFactory() = default;
    // A new panel the caller places (its widget gets a Qt parent), or null.
    virtual IVZChatPanel* createChatPanel() = 0;
    virtual IVZFrequentPanel* createFrequentPanel() = 0;
};

// The factory of the process; null until one is set.
IVZWorkAreaPanelFactory* workAreaPanelFactory();
void setWorkAreaPanelFactory(IVZWorkAreaPanelFactory* factory);
