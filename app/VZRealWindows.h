#pragma once
// The real window set as the programs use it: a QApplication, the real
// login window, main window (with its data-receiving window) and tray icon;
// the windows not built yet (settings, pop-ups) stay the headless
// stand-ins. Only the programs with windows link
// this file (the stand-in programs load no Qt Widgets). GUI thread.

namespace vzapp {

struct SVZClientWindows;

void useRealWindows(SVZClientWindows& windows);

} // namespace vzapp
