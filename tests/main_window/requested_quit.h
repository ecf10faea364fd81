#pragma once
// Counts the quits the windows ask of the application in place of quitting:
// a real quit would end every later event loop of the test program at once.

#include "VZApplicationQuit.h"

namespace vztest {

class CQuitRecorder
{
public:
    int count = 0;

private:
    CVZQuitActionScope m_scope{[this] { ++count; }};
};

} // namespace vztest
