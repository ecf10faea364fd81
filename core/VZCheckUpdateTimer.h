#pragma once
// The hourly update check: the controller creates it at the first login and
// (re)starts it with 3 600 000 ms after each login; it keeps running across
// logouts until the controller is destroyed. GUI thread.

#include "VZTimer.h"

class CVZUpdateCheck;

class CVZCheckUpdateTimer : public CVZTimer
{
public:
    // check must outlive the timer; the default is the process-wide check.
    CVZCheckUpdateTimer();
    explicit CVZCheckUpdateTimer(CVZUpdateCheck& check);

    // Runs the check; its result matters to no one.
    void onTimer() override;

private:
    CVZUpdateCheck& m_check;
};
