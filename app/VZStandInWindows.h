#pragma once
// The headless window set as the programs use it: the stand-in creators, and
// the recorded calls echoed on stdout unless KWZKF_HEADLESS_QUIET is "1".
// GUI thread.

namespace vzapp {

struct SVZClientWindows;

// The stand-ins' part of a program's windows.
void useStandInWindows(SVZClientWindows& windows);

} // namespace vzapp
