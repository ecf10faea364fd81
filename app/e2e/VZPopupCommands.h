#pragma once
// The driver commands of kwzkf_e2e for the two pop-ups the core holds (the
// visitor-arrival box and the message-remind box), the arrival box's hover
// card, and the chat panel's actions that open a window or reach the core
// (block, the visitor card, the handling dialog). They read what the clerk
// sees and click as the mouse does; a click that may run a modal box or
// close the box it hits runs from the event loop after the answer. Texts in
// answers are JSON strings; a label's text is what it shows (markup taken
// off). <box> is "arrival", "remind" or "hover" (the arrival box's card).
//
//   popup-state <box>          ("ok " + JSON: held (the core holds the box;
//                              the hover card: the arrival box has one),
//                              shown, active (the box took the active
//                              window), frame [x, y, w, h], area [x, y, w, h]
//                              (the available area of the box's screen),
//                              title, labels [texts of the shown labels in
//                              creation order], buttons [{text, shown,
//                              enabled}], icon (the shown icon label holds a
//                              picture), timer (ms of the running countdown,
//                              -1 none))
//   popup-click <box> <text>   (the shown button or link label with that text)
//   popup-dismiss <box>        (the title bar's close button)
//   popup-hover <box> in|out   (the pointer enters or leaves the box)
//   popup-count start | popup-count   ("ok windows=<pop-up windows alive>
//                              shown=<pop-up windows shown now>
//                              shows=<times a pop-up was shown since start>")
//   panel-block | panel-unblock  (the chat title's block or lift button)
//   panel-card                 (the visitor's name in the chat title clicked)
//   panel-handle               (the handling dialog, as the core asks for it)
//   shot-open                  (the chat's screenshot button: the tool opens)
//   shot-drag <x1> <y1> <x2> <y2>  (a selection dragged with the left button
//                              on the shown screenshot tool, in its coordinates)
//   shot-cancel                (Escape on the shown screenshot tool)
// GUI thread.

#include <string>
#include <vector>

class CVZOnlineClerkClient;

namespace vzapp {

// False when words[0] is none of the commands above.
bool popupCommand(const std::vector<std::string>& words, CVZOnlineClerkClient& client,
                  std::vector<std::string>& out);

} // namespace vzapp
