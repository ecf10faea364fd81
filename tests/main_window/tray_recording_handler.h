#pragma once
// Stands for the core behind the tray icon: records each handler call in a
// log kept outside the handler (the tray owns and may delete it), answers
// whether the main window is shown and how many transferred visitors remain,
// and on exit runs what the test gives (the core deletes the tray there).

#include "VZDialogInterfaces.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vztest {

struct STrayCore
{
    std::vector<std::string> calls;
    int mainWindowShown = 0;
    int transferred = 0;
    std::function<void()> onExit;
};

class CRecordingTrayHandler : public IVZSystemTrayIconHandler
{
public:
    explicit CRecordingTrayHandler(std::shared_ptr<STrayCore> core) : m_core(std::move(core)) {}

    int exit() override { return record("exit"); }
    int switchUser() override { return record("switchUser"); }
    int openSettings() override { return record("openSettings"); }
    int setClerkState(int state) override { return record("setClerkState(" + std::to_string(state) + ")"); }
    int activate() override { return record("activate"); }
    int transferredChatCount() override
    {
        record("transferredChatCount");
        return m_core->transferred;
    }
    int endChatsAndExit() override
    {
        // The core deletes the tray and this handler here: only the shared
        // record is touched after.
        std::shared_ptr<STrayCore> core = m_core;
        core->calls.push_back("endChatsAndExit");
        if (core->onExit)
            core->onExit();
        return 0;
    }
    int isMainWindowShown() override { return m_core->mainWindowShown; }

private:
    int record(const std::string& call)
    {
        m_core->calls.push_back(call);
        return 0;
    }

    std::shared_ptr<STrayCore> m_core;
};

} // namespace vztest
