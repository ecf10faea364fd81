#pragma once
// A signed-in user's folders under a private HOME (and XDG_CONFIG_HOME below
// it) for a chat-panel fixture: enter() in SetUp, leave() after the panel is
// gone in TearDown, which empties the process-wide folders again and gives
// the environment back as it was.

#include "VZAppFolders.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace vztest {

class CPrivateUserHome
{
public:
    // False when the private folder could not be made.
    bool enter(const char* user = "clerk01")
    {
        if (!m_home.isValid())
            return false;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            m_saved.push_back(
                {name, value != nullptr ? std::string(value) : std::string(), value != nullptr});
        }
        ::setenv("HOME", m_home.path().toUtf8().constData(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8().constData(), 1);
        resetFolders();
        applicationFolders();
        userFolders(user);
        return true;
    }
    void leave()
    {
        resetFolders();
        for (const SSaved& saved : m_saved) {
            if (saved.set)
                ::setenv(saved.name.c_str(), saved.value.c_str(), 1);
            else
                ::unsetenv(saved.name.c_str());
        }
        m_saved.clear();
    }
    QString path() const { return m_home.path(); }

private:
    struct SSaved
    {
        std::string name;
        std::string value;
        bool set;
    };
    QTemporaryDir m_home;
    std::vector<SSaved> m_saved;
};

} // namespace vztest
