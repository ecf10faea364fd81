#pragma once
// The simulated user centre (tests/service/user_centre.py) as a child process,
// driven by one JSON command per stdin line; plus a recording handler of the
// user-centre client's events. Every wait has a time-out.

#include "VZModuleManagementClient.h"
#include "VZUserManagementClient.h"
#include "vztest_http.h"
#include "vztest_json_service.h"
#include "vztest_pump.h"
#include "vztest_shared_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace uctest {

// A token with the characters a URL must escape.
const std::string kToken = "Tk+9/a b=c";

class UserCentreService : public vztest::JsonLineService
{
public:
    bool start() { return JsonLineService::start("service.user_centre", {"--port", "0"}); }

    std::string hostPort() const { return "127.0.0.1:" + std::to_string(port()); }
    std::string apiUrl() const { return "http://" + hostPort() + "/api/api.action.php"; }

    void script(const QString& action, const QJsonArray& actions)
    {
        command({{"cmd", "script"}, {"action", action}, {"actions", actions}});
    }
    void config(QJsonObject values)
    {
        values.insert("cmd", "config");
        command(values);
    }
    QJsonArray requests() { return command({{"cmd", "requests"}}).value("requests").toArray(); }
    QJsonObject lastRequest()
    {
        const QJsonArray all = requests();
        return all.isEmpty() ? QJsonObject() : all.last().toObject();
    }
    void reset() { command({{"cmd", "reset"}}); }
};

// Names of a request's form parameters in order, and name -> deciphered value.
inline std::vector<std::string> paramNames(const QJsonObject& request)
{
    std::vector<std::string> names;
    for (const QJsonValue& p : request.value("params").toArray())
        names.push_back(p.toObject().value("name").toString().toStdString());
    return names;
}

inline QJsonObject param(const QJsonObject& request, const std::string& name)
{
    for (const QJsonValue& p : request.value("params").toArray()) {
        if (p.toObject().value("name").toString().toStdString() == name)
            return p.toObject();
    }
    return {};
}

inline std::string paramValue(const QJsonObject& request, const std::string& name)
{
    return param(request, name).value("value").toString().toStdString();
}

inline std::string paramRaw(const QJsonObject& request, const std::string& name)
{
    return param(request, name).value("raw").toString().toStdString();
}

struct UserEvent
{
    std::string kind; // "login", "logout", "info", "rights", "find", "check", "image", "file"
    int code = -1;
    std::string message;
    int userId = 0;
    CVZUserInfo info;
    std::set<std::string> rights;
    std::vector<CVZUserInfo> users;
    std::string fileName;
    std::string filePath;
    void* context = nullptr;
};

class RecordingHandler : public CVZUserManagementClientHandlerDefault
{
public:
    std::vector<UserEvent> events;

    void onLogin(int code, std::string message) override { add("login", code).message = message; }
    void onLogout(int code) override { add("logout", code); }
    void onUserInfo(int code, int userId, CVZUserInfo* info, std::string message) override
    {
        UserEvent& e = add("info", code);
        e.userId = userId;
        e.info = *info;
        e.message = message;
    }
    void onUserRights(int code, std::set<std::string>* rights) override
    {
        add("rights", code).rights = *rights;
    }
    void onFindUser(int code, std::vector<CVZUserInfo*> users) override
    {
        UserEvent& e = add("find", code);
        for (CVZUserInfo* u : users)
            e.users.push_back(*u);
    }
    void onCheckLogin(int code, std::string message) override { add("check", code).message = message; }
    void onUploadImage(int code, std::string fileName, std::string filePath, void* context) override
    {
        upload("image", code, fileName, filePath, context);
    }
    void onUploadFile(int code, std::string fileName, std::string filePath, void* context) override
    {
        upload("file", code, fileName, filePath, context);
    }

    // Runs the event loop until n events in all have arrived.
    bool waitFor(std::size_t n, int timeoutMs = 10000)
    {
        return vztest::pumpUntil([&] { return events.size() >= n; }, timeoutMs);
    }
    const UserEvent& last() const { return events.back(); }

private:
    UserEvent& add(const char* kind, int code)
    {
        events.push_back({});
        events.back().kind = kind;
        events.back().code = code;
        return events.back();
    }
    void upload(const char* kind, int code, const std::string& name, const std::string& path, void* context)
    {
        UserEvent& e = add(kind, code);
        e.fileName = name;
        e.filePath = path;
        e.context = context;
    }
};

} // namespace uctest
