#pragma once
// A private runtime folder ($XDG_RUNTIME_DIR) of a test's own, where the
// client puts its local sockets and locks; the old value comes back when it
// goes.

#include <QTemporaryDir>

#include <cstdlib>
#include <string>

namespace vztest {

class CPrivateRuntimeFolder : public QTemporaryDir
{
public:
    CPrivateRuntimeFolder()
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_hadOld = old != nullptr;
        m_old = old != nullptr ? old : "";
        ::setenv("XDG_RUNTIME_DIR", path().toUtf8().constData(), 1);
    }
    ~CPrivateRuntimeFolder()
    {
        if (m_hadOld)
            ::setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    CPrivateRuntimeFolder(const CPrivateRuntimeFolder&) = delete;
    CPrivateRuntimeFolder& operator=(const CPrivateRuntimeFolder&) = delete;

private:
    bool m_hadOld = false;
    std::string m_old;
};

} // namespace vztest
