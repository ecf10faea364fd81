#include "VZCheckUpdateTimer.h"

#include "VZUpdateCheck.h"

CVZCheckUpdateTimer::CVZCheckUpdateTimer() : CVZCheckUpdateTimer(CVZUpdateCheck::instance())
{
}

CVZCheckUpdateTimer::CVZCheckUpdateTimer(CVZUpdateCheck& check) : m_check(check)
{
}

void CVZCheckUpdateTimer::onTimer()
{
    m_check.checkUpdate(nullptr);
}
