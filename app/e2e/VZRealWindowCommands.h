#pragma once
// The driver commands of kwzkf_e2e that only the real windows have: they act
// on the windows as a clerk would (the tray's menu, the title bar's tabs, the
// transfer dialog's list and buttons) and read what the clerk sees (the tray
// picture, a row's colour). Commands whose click may open a modal box run
// that click from the event loop after answering, so that the driver serves
// the next command (the box's answer) while the box is open.
//
//   main-window show|hide|minimize|maximize|state|active   ("state": "ok shown=0/1 minimized=0/1";
//                              "maximize": the screen's free area, with or without a window manager;
//                              "active": "ok 1" while it is the active window)
//   main-tab <index>           (the title bar's tab: 0 the work area, 1 the management page)
//   tray-icon                  ("ok visible=0/1 picture=none|<key>": <key> names the picture)
//   head-picture               ("ok state=<n>|other": the clerk state whose picture the work
//                               area shows beside the clerk's name; other: a head picture)
//   tray-menu                  (the tray icon's right click: the main menu pops up)
//   menu-click <text>          (the row of the shown pop-up menu that shows text)
//   popup-shown | popup-close  ("ok 1" while a pop-up menu is shown | closes it)
//   shown-windows              ("ok Class:title ...": every shown top-level window, the
//                              title percent-encoded; the active pop-up and modal first)
//   widget-geometry <objectName>   ("ok x y width height window": a shown widget's place on
//                              the screen and its window's X window)
//   modal-texts                ("ok T ...": the shown label texts of the open modal box,
//                              percent-encoded; an error while none is open)
//   tab-click <text>           (the shown tab of that text, as a click on it chooses it)
//   button-click <text>        (the shown button with that text; the topmost window first)
//   widget-row-colour <objectName> <row>   ("ok #rrggbb": the view's row background)
//   transfer-open <visitor id>  (the transfer dialog for that visitor, as the chat
//                               panel opens it; its result goes to the main window's
//                               handler when it is accepted)
//   transfer-choose <name>     (the clerk row of the open dialog that shows name)
//   transfer-reason <text>     (the dialog's reason box)
//   transfer-result            ("ok open", "ok rejected", "ok none" or "ok sent <result>")
// GUI thread.

#include <string>
#include <vector>

class CVZOnlineClerkClient;

namespace vzapp {

// False when words[0] is none of the commands above.
bool realWindowCommand(const std::vector<std::string>& words, CVZOnlineClerkClient& client,
                       std::vector<std::string>& out);

} // namespace vzapp
