#include "VZUserCenterManagement.h"

#include "VZGlobalConfig.h"
#include "VZHttpRequestAsync.h"
#include "VZOnlineClerkClient.h"

#include <fstream>
#include <iterator>

namespace {

constexpr int kMcfgid = 1;

} // namespace

CVZUserCenterManagement::CVZUserCenterManagement() = default;

CVZUserCenterManagement::~CVZUserCenterManagement()
{
    m_client.removeHandler(this);
}

int CVZUserCenterManagement::init()
{
    if (!m_client.hasHandler(this))
        m_client.addHandler(this);
    m_client.setServerUrl(CVZGlobalConfig::apiURL());
    return 0;
}

int CVZUserCenterManagement::login(std::string account, std::string passwordMd5, int context)
{
    m_userName = account;
    m_passwordMd5 = passwordMd5;
    m_context = context;
    m_client.login(std::move(account), std::move(passwordMd5), kMcfgid);
    return 0;
}

int CVZUserCenterManagement::logout(int)
{
    m_client.logout(kMcfgid);
    return 0;
}

int CVZUserCenterManagement::getUserInfo(int userId, int mcfgid, int context)
{
    m_context = context;
    m_client.getUserInfo(userId, mcfgid);
    return 0;
}

int CVZUserCenterManagement::uploadImage(std::string path, TVZContactRefer contact)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return -1;
    auto upload = std::make_unique<SVZPendingUpload>();
    upload->bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    upload->contact = contact;
    // The pending record is the context: its bytes stay valid until the
    // result arrives, and the contact travels with it.
    const void* key = upload.get();
    SVZPendingUpload* raw = upload.get();
    m_uploads[key] = std::move(upload);
    m_client.uploadImage(path, raw->bytes.data(), static_cast<int>(raw->bytes.size()), kMcfgid,
                         const_cast<void*>(key));
    return 0;
}

std::string CVZUserCenterManagement::customServerUrl(const std::string& url)
{
    if (CVZGlobalConfig::serverEdition() != 100)
        return url;
    const std::string::size_type scheme = url.find("//");
    if (scheme == std::string::npos)
        return url;
    const std::string::size_type slash = url.find('/', scheme + 2);
    if (slash == std::string::npos)
        return url;
    return url.substr(0, scheme + 2) + CVZGlobalConfig::customServer() + url.substr(slash);
}

int CVZUserCenterManagement::downloadFile(std::string url, std::string localPath)
{
    // Owns itself once started: it deletes itself when the transfer ends.
    auto* request = new CVZHttpRequestAsyncClient;
    request->setUrl(customServerUrl(url));
    request->setDownloadFile(localPath);
    request->start();
    return 0;
}

void CVZUserCenterManagement::onLogin(int code, std::string message)
{
    if (code == 0)
        m_userInfo.setKey(CVZContact::KindClerk, m_client.userId());
    if (m_owner == nullptr)
        return;
    if (code == 0)
        m_owner->onUserCenterLogin(m_context);
    else
        m_owner->onUserCenterLoginFailed(code, std::move(message), m_context);
}

void CVZUserCenterManagement::onLogout(int)
{
}

void CVZUserCenterManagement::onUserInfo(int code, int userId, CVZUserInfo* info, std::string message)
{
    if (code == 0 && info != nullptr)
        m_userInfo = *info;
    if (m_owner == nullptr)
        return;
    if (code == 0 && info != nullptr)
        m_owner->onUserInfo(0, userId, info, m_context);
    else
        m_owner->onUserInfoFailed(code == 0 ? 4 : code, std::move(message), m_context);
}

void CVZUserCenterManagement::onUploadImage(int code, std::string fileName, std::string filePath,
                                            void* context)
{
    auto it = m_uploads.find(context);
    if (it == m_uploads.end())
        return;
    std::unique_ptr<SVZPendingUpload> upload = std::move(it->second);
    m_uploads.erase(it);
    if (m_owner == nullptr)
        return;
    if (code == 0)
        m_owner->onUploadDone(code, std::move(fileName), std::move(filePath), upload->contact);
    else
        m_owner->onUploadFailed(code, std::move(fileName), std::move(filePath), upload->contact);
}
