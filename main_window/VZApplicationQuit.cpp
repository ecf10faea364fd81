#include "VZApplicationQuit.h"

#include <QCoreApplication>

#include <utility>

namespace {

std::function<void()>& quitAction()
{
    static std::function<void()> action;
    return action;
}

} // namespace

namespace vzquit {

void quitApplication()
{
    if (quitAction())
        quitAction()();
    else
        QCoreApplication::quit();
}

} // namespace vzquit

CVZQuitActionScope::CVZQuitActionScope(std::function<void()> action)
    : m_previous(std::exchange(quitAction(), std::move(action)))
{
}

CVZQuitActionScope::~CVZQuitActionScope()
{
    quitAction() = std::move(m_previous);
}
