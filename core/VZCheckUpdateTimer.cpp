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
    std::string message;
    m_check.checkUpdate(message);
}
