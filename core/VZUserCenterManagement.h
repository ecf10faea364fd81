#pragma once
// The controller's one door to the user centre: it owns the user-centre
// client, registers itself as the client's event handler, starts login,
// logout, user-information and picture-upload requests, keeps the signed-in
// user's record and hands each result the controller acts on to a fixed
// controller operation. Results are dropped while no owner is set (the
// record is still updated).
//
// A picture upload keeps its bytes and its contact until the result arrives.
// GUI thread only: every event comes back on it.

#include "VZRecords.h"
#include "VZReferObject.h"
#include "VZUserManagementClient.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CVZOnlineClerkClient;

class CVZUserCenterManagement : public CVZUserManagementClientHandlerDefault
{
public:
    CVZUserCenterManagement();
    ~CVZUserCenterManagement() override;
    CVZUserCenterManagement(const CVZUserCenterManagement&) = delete;
    CVZUserCenterManagement& operator=(const CVZUserCenterManagement&) = delete;

    void onLogin(int code, std::string message) override;
    void onLogout(int code) override;
    void onUserInfo(int code, int userId, CVZUserInfo* info, std::string message) override;
    void onUploadImage(int code, std::string fileName, std::string filePath, void* context) override;

    void setOwner(CVZOnlineClerkClient* owner) { m_owner = owner; }
    // Registers with the client and points it at the configured ApiURL; 0.
    int init();
    int login(std::string account, std::string passwordMd5, int context);
    int logout(int ignored);
    int getUserInfo(int userId, int mcfgid, int context);
    // 0, or -1 when the file cannot be read (no event follows then).
    int uploadImage(std::string path, TVZContactRefer contact);
    // Fire-and-forget download of url into localPath; 0.
    int downloadFile(std::string url, std::string localPath);

    CVZUserManagementClient& client() { return m_client; }
    CVZUserInfo& userInfo() { return m_userInfo; }
    std::string userName() const { return m_userName; }
    // Never log it.
    std::string passwordMd5() const { return m_passwordMd5; }
    int context() const { return m_context; }

    // With ServerEdition 100 the host of url becomes the custom server host.
    static std::string customServerUrl(const std::string& url);

private:
    struct SVZPendingUpload
    {
        std::string bytes;
        TVZContactRefer contact;
    };

    int m_context = 0;
    CVZUserManagementClient m_client;
    std::string m_userName;
    std::string m_passwordMd5;
    CVZOnlineClerkClient* m_owner = nullptr;
    CVZUserInfo m_userInfo;
    // Keyed by the context handed to the client.
    std::map<const void*, std::unique_ptr<SVZPendingUpload>> m_uploads;
};
