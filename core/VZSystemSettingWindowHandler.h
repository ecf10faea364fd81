#pragma once
// The settings window's handler: applies the edited settings through the
// controller and lets it forget the window when it closes. Owned by the
// settings window's dialog; reaches the controller through its instance.
// GUI thread only.

#include "VZDialogInterfaces.h"

class CVZSystemSettingWindowHandler : public IVZSystemSettingWindowHandler
{
public:
    CVZSystemSettingWindowHandler() = default;
    ~CVZSystemSettingWindowHandler() override;

    // Writes every value into the configuration and saves it; always 0.
    int apply(const CVZSystemSetting& setting) override;
    // Closes and forgets the settings window; its result, -1 without controller.
    int closed() override;
};
