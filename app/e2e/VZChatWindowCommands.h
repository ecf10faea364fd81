#pragma once
// The driver commands of kwzkf_e2e for the chat panel of the work area: they
// act as the clerk does (type, pick an emoticon in the picker, choose a
// picture, change the font on the font tool bar, click send) and read what
// the clerk sees (the shown log's text and page, the input, the operator
// panel). Texts in answers are percent-encoded; JSON answers are one line.
//
//   panel-state              ("ok " + JSON: visitor [kind, id], page (0 the
//                            input, 1 the operator panel), input {enabled,
//                            text}, send (the send button enabled), operator
//                            {state, invite and direct: {text, enabled, shown}},
//                            preview {shown, text}: the typing preview;
//                            record {state, checked, asksForChat, siteInvites,
//                            clerk}: the client's record of the visitor shown)
//   panel-log | panel-log-html   (the shown log's text | its page's HTML)
//   panel-pictures           (percent-encoded JSON: each picture of the log,
//                            {src, loaded, width})
//   panel-type <text>        (typed at the input's cursor)
//   panel-emotion <symbol>   (the emoticon button opens the picker, the
//                            emoticon's cell is clicked)
//   panel-picture <path>     (the picture file as the picture button's choice
//                            puts it into the input: copied into the user's
//                            picture folder under a new name, with its log
//                            copy; "ok <name>")
//   panel-font bold|italic|underline <0/1> | size <points> | name <face>
//                            (as the font tool bar reports the clerk's choice)
//   panel-send               (the send button clicked)
//   panel-guard              ("ok " + JSON: bridge, the calls the log's page
//                            made on its script object, refused ones included;
//                            probes, those of panel-probe; watched, the log's
//                            bridge signals counted (six); arguments, what the
//                            signals carried; injected,
//                            whether the shown page's sentinel variable
//                            kwzkfInjected was set by a script)
//   panel-probe              (the page's own error handler of a missing
//                            picture calls the bridge once, counted as a probe:
//                            it shows that such a call would be counted)
//   panel-header             ("ok " + JSON of the log's last line header:
//                            sender and time {left, right, top, bottom} in
//                            the page, senderScroll and senderClient (the
//                            sender's text and box widths), overflow (its
//                            text-overflow), timeText, width (the page's))
// GUI thread.

#include <string>
#include <vector>

class CVZOnlineClerkClient;

namespace vzapp {

// The bridge call a probe makes (an id no transfer ever has).
constexpr int kChatLogProbeId = 2147480001;

// False when words[0] is none of the commands above.
bool chatWindowCommand(const std::vector<std::string>& words, CVZOnlineClerkClient& client,
                       std::vector<std::string>& out);

} // namespace vzapp
