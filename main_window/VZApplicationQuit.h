#pragma once
// Ends the client's event loop: the windows that end the client (the tray
// menu's exit, the sign-in elsewhere) call quitApplication. A quit asked of
// the application ends every later event loop of the thread at once, so a
// test puts its own action in place for as long as a CVZQuitActionScope lives.
// GUI thread.

#include <functional>

namespace vzquit {

void quitApplication();

} // namespace vzquit

class CVZQuitActionScope
{
public:
    explicit CVZQuitActionScope(std::function<void()> action);
    ~CVZQuitActionScope();
    CVZQuitActionScope(const CVZQuitActionScope&) = delete;
    CVZQuitActionScope& operator=(const CVZQuitActionScope&) = delete;

private:
    std::function<void()> m_previous;
};
