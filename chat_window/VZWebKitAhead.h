#pragma once
// What QtWebKit does on the GUI thread the first time a page is made and runs
// a script, done ahead where it need not be done in one turn with the work
// that needs it: the sign-in makes the chat log's page in the same turn as
// the whole main window.

#include <functional>

namespace vzwebahead {

// The web view starts the media framework (GStreamer) as the first page's
// script objects are made: a scan of its plug-ins, with a helper process on
// a new home folder, which stalls that turn by 50 to 100 ms. Started here on a
// worker thread, the web view finds it ready; the framework's own lock makes
// the two starts one. Once per process, joined at its exit; nothing when the
// framework is not loaded.
void startMediaFramework();

// Makes a page (the engine's first set-up), loads the chat log's template in
// it (the script engine's and the resource loader's) and drops it, each step
// in a turn of its own once the event loop has nothing else to do. Once per
// process; what runs after it finds the engine ready. then, if given, runs in
// an idle turn after the last step.
void preparePages(std::function<void()> then = {});

} // namespace vzwebahead
