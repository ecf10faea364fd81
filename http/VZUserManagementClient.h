#pragma once
// The client of the service's user centre: sign-in, session check, sign-out,
// user information, rights, user search and picture/file uploads.
//
// Every operation sends one request and returns at once; its result reaches
// every registered IVZUserManagementClientHandler later, on the GUI thread.
// Pointer arguments of the events live only during the call.

#include "VZHttpAPIClient.h"
#include "VZRecords.h"
#include "VZTriggerController.h"

#include <set>
#include <string>
#include <vector>

class IVZUserManagementClientHandler
{
public:
    virtual void onLogin(int code, std::string message) = 0;
    virtual void onLogout(int code) = 0;
    virtual void onUserInfo(int code, int userId, CVZUserInfo* info, std::string message) = 0;
    virtual void onUserRights(int code, std::set<std::string>* rights) = 0;
    virtual void onFindUser(int code, std::vector<CVZUserInfo*> users) = 0;
    virtual void onCheckLogin(int code, std::string message) = 0;
    virtual void onUploadImage(int code, std::string fileName, std::string filePath, void* context) = 0;
    virtual void onUploadFile(int code, std::string fileName, std::string filePath, void* context) = 0;

protected:
    ~IVZUserManagementClientHandler() = default; // never deleted through the interface
};

class CVZUserManagementClientHandlerDefault : public IVZUserManagementClientHandler
{
public:
    virtual ~CVZUserManagementClientHandlerDefault() = default;
    void onLogin(int, std::string) override {}
    void onLogout(int) override {}
    void onUserInfo(int, int, CVZUserInfo*, std::string) override {}
    void onUserRights(int, std::set<std::string>*) override {}
    void onFindUser(int, std::vector<CVZUserInfo*>) override {}
    void onCheckLogin(int, std::string) override {}
    void onUploadImage(int, std::string, std::string, void*) override {}
    void onUploadFile(int, std::string, std::string, void*) override {}
};

class IVZUserManagement
{
public:
    IVZUserManagement() = default;
    IVZUserManagement(const IVZUserManagement&) = delete;
    IVZUserManagement& operator=(const IVZUserManagement&) = delete;
    virtual ~IVZUserManagement();

    virtual void login(std::string account, std::string password, int mcfgid) = 0;
    virtual void fireLogin(int code, std::string message) = 0;
    virtual void checkLogin(int mcfgid) = 0;
    virtual void fireCheckLogin(int code, std::string message) = 0;
    virtual void logout(int mcfgid) = 0;
    virtual void fireLogout(int code) = 0;
    virtual void getUserInfo(int userId, int mcfgid) = 0;
    virtual void fireUserInfo(int code, int userId, CVZUserInfo* info, std::string message) = 0;
    virtual void getUserRights(int mcfgid) = 0;
    virtual void fireUserRights(int code, std::set<std::string>* rights) = 0;
    virtual void findUser(std::string searchKey, short page, short pageSize, long mcfgid) = 0;
    virtual void fireFindUser(int code, std::vector<CVZUserInfo*> users) = 0;
    // The bytes stay the caller's and must stay valid until the event fired.
    virtual void uploadImage(std::string fileName, const char* data, int length, int ignored,
                             void* context) = 0;
    virtual void fireUploadImage(int code, std::string fileName, std::string filePath, void* context) = 0;

    int userId() const { return m_userId; }
    void setUserId(int userId) { m_userId = userId; }
    std::string userName() const { return m_userName; }
    void setUserName(std::string name) { m_userName = std::move(name); }
    std::string tokenKey() const { return m_tokenKey; }
    void setTokenKey(std::string token) { m_tokenKey = std::move(token); }
    std::string extraText() const { return m_extraText; }
    void setExtraText(std::string text) { m_extraText = std::move(text); }

private:
    int m_userId = -1;
    std::string m_userName;
    std::string m_tokenKey;
    std::string m_extraText;
};

class CVZUserManagementClient : public CVZTriggerController<IVZUserManagementClientHandler>,
                                public IVZUserManagement,
                                public CVZHttpAPIClient
{
public:
    CVZUserManagementClient() = default;
    // Pending requests end silently.
    ~CVZUserManagementClient() override;

    void login(std::string account, std::string password, int mcfgid) override;
    void fireLogin(int code, std::string message) override;
    void checkLogin(int mcfgid) override;
    void fireCheckLogin(int code, std::string message) override;
    void logout(int mcfgid) override;
    void fireLogout(int code) override;
    void getUserInfo(int userId, int mcfgid) override;
    void fireUserInfo(int code, int userId, CVZUserInfo* info, std::string message) override;
    void getUserRights(int mcfgid) override;
    void fireUserRights(int code, std::set<std::string>* rights) override;
    void findUser(std::string searchKey, short page, short pageSize, long mcfgid) override;
    void fireFindUser(int code, std::vector<CVZUserInfo*> users) override;
    void uploadImage(std::string fileName, const char* data, int length, int ignored, void* context) override;
    void fireUploadImage(int code, std::string fileName, std::string filePath, void* context) override;

    virtual void uploadFile(std::string fileName, const char* data, int length, int ignored, void* context);
    virtual void fireUploadFile(int code, std::string fileName, std::string filePath, void* context);

    static std::string textKey();
    static std::string makeSign(std::string text);
};

// Fills info from the attributes of a "userids" or "usersearch" element (the
// key from "uid"). False, info untouched, when "uid" is missing.
bool readUserInfo(const class TiXmlElement* element, CVZUserInfo& info);
