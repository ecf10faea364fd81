#pragma once
// The shots of kwzkf_screenshots. A shot builds one widget or box in the state
// to be pictured and hands it over; the program shows it (boxes are shown,
// never executed), lets it lay out and paint, and saves it as <name>.png.
//
//     KWZKF_SCREENSHOT(skin_chooser)
//     {
//         return std::make_unique<CVZSkinPreviewWidget>(...);
//     }
//
// Names are file names: lower case, digits and "_". Shots run in name order on
// the GUI thread, one at a time; a shot that returns nullptr is reported and
// skipped. Keep each area's shots in its own shots_<area>.cpp.

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

using VZScreenshotFactory = std::function<std::unique_ptr<QWidget>()>;

// Name to factory, in name order.
std::map<std::string, VZScreenshotFactory>& screenshotRegistry();

inline bool registerScreenshot(const char* name, VZScreenshotFactory factory)
{
    return screenshotRegistry().emplace(name, std::move(factory)).second;
}

#define KWZKF_SCREENSHOT(name)                                                                               \
    static std::unique_ptr<QWidget> kwzkfShot_##name();                                                      \
    static const bool kwzkfShotRegistered_##name = registerScreenshot(#name, &kwzkfShot_##name);             \
    static std::unique_ptr<QWidget> kwzkfShot_##name()
