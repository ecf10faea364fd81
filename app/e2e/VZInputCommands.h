#pragma once
// The driver commands of kwzkf_e2e that act on any shown widget as the
// clerk's mouse and keyboard do: QTest's events, delivered to the widget
// found by objectName (VZWidgetFinder.h), so that the widget's own handlers
// decide what happens. Each acting command answers once the widget is found
// and acts from the event loop afterwards: what it opens (a modal dialog)
// runs while the driver serves the next command. A disabled widget is an
// error, so that a caller waits until it can take the events. Texts are
// percent-encoded words.
//
//   ui-click <objectName> [double]     (left button at the widget's middle)
//   ui-button <text>                   (the shown, enabled button that shows
//                                      text, the modal window's first: a
//                                      skinned button that paints its words too)
//   ui-type <objectName> <text>        (the text typed key by key; into an
//                                      editable combo box's line)
//   ui-key <objectName> <key>          (one key with its modifiers, as a key
//                                      sequence writes it: "Return", "Ctrl+Return", "Escape")
//   ui-item-click <objectName> <text> [<row text>] [double]
//                                      (in an item view: the first shown cell
//                                      whose delegate draws text, in a row one
//                                      of whose cells reads row text when
//                                      given, clicked where the text is drawn:
//                                      a button the delegate draws is hit)
//   ui-tab <text>                      (the shown tab bar's tab of that text)
//   ui-web-click <objectName> <selector> [double]   (a web view's first
//                                      element that the CSS selector finds,
//                                      scrolled into view and clicked, or
//                                      double-clicked, at its middle)
//   ui-web-spot <objectName> <selector>   ("ok x,y": that element's middle on
//                                      the screen, scrolled into view, for a real pointer)
//   ui-state <objectName>              ("ok " + JSON: shown, enabled, checked
//                                      (checkable buttons), text as widget-text reads it)
// GUI thread.

#include <string>
#include <vector>

namespace vzapp {

// False when words[0] is none of the commands above.
bool inputCommand(const std::vector<std::string>& words, std::vector<std::string>& out);

} // namespace vzapp
