#pragma once
// The real window set as the programs use it: the client's application
// object and every window real (login, main window with its data-receiving
// window, tray icon, settings, the visitor-arrival and message-remind boxes),
// the reminder sounds heard. Only the programs with windows link this file
// (the stand-in programs load no Qt Widgets). GUI thread.

namespace vzapp {

struct SVZClientWindows;

void useRealWindows(SVZClientWindows& windows);

} // namespace vzapp
