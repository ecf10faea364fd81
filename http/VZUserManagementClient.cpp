#include "VZUserManagementClient.h"

#include "VZUserCentreProtocol.h"
#include "VZUserManagementRequests.h"

#include <tinyxml.h>

#include <cctype>
#include <climits>

namespace {

const char* const kLoginFailedText = "抱歉，发现未知错误。";
const char* const kNoUrlText = "抱歉，程序发现异常。";
const char* const kLoginOkText = "登录成功。";

// Builds, addresses and submits a request; the client keeps no pointer to it.
void submitForm(CVZUserManagementClient& client, CVZUserManagementRequest* request,
                const CVZUserCentreForm& form)
{
    request->setUrl(client.getUrl());
    request->setPostData(form.body());
    client.submitRequest(request);
}

CVZUserCentreForm headForm(const char* action, int mcfgid, const std::string& token)
{
    CVZUserCentreForm form(CVZUserManagementClient::textKey());
    form.addHead(action, mcfgid);
    form.addUrlEncoded("key", token);
    return form;
}

// The rights in one attribute value: cut at commas, trimmed, empty
// parts (blank ones included) skipped.
void addRights(const std::string& value, std::set<std::string>& rights)
{
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t comma = value.find(',', start);
        if (comma == std::string::npos)
            comma = value.size();
        std::size_t b = start;
        std::size_t e = comma;
        while (b < e && std::isspace(static_cast<unsigned char>(value[b])))
            ++b;
        while (e > b && std::isspace(static_cast<unsigned char>(value[e - 1])))
            --e;
        if (e > b)
            rights.insert(value.substr(b, e - b));
        start = comma + 1;
    }
}

} // namespace

bool readUserInfo(const TiXmlElement* element, CVZUserInfo& info)
{
    using vzuc::numberAttribute;
    using vzuc::textAttribute;
    if (!vzuc::hasAttribute(element, "uid"))
        return false;
    info.setKey(0, numberAttribute(element, "uid"));
    info.setUserName(textAttribute(element, "username"));
    info.setEmail(textAttribute(element, "email"));
    info.setRegisterDate(numberAttribute(element, "register_date"));
    info.setCompanyName(textAttribute(element, "company_name"));
    info.setCompanyId(numberAttribute(element, "company_id"));
    info.setDepartmentName(textAttribute(element, "department_name"));
    info.setJobsName(textAttribute(element, "jobs_name"));
    info.setRealName(textAttribute(element, "real_name"));
    info.setLoginNumber(numberAttribute(element, "login_number"));
    info.setLastLoginDate(numberAttribute(element, "last_login_date"));
    info.setLastLoginIp(textAttribute(element, "last_login_ip"));
    info.setSex(textAttribute(element, "sex"));
    info.setBirthday(textAttribute(element, "birthday"));
    info.setCountry(textAttribute(element, "country"));
    info.setCountryId(numberAttribute(element, "country_id"));
    info.setProvince(textAttribute(element, "province"));
    info.setProvinceId(numberAttribute(element, "province_id"));
    info.setCity(textAttribute(element, "city"));
    info.setCityId(numberAttribute(element, "city_id"));
    info.setPhone(textAttribute(element, "phone"));
    info.setAdders(textAttribute(element, "adders"));
    info.setMobile(textAttribute(element, "mobile"));
    info.setQq(textAttribute(element, "qq"));
    info.setPicUrl(textAttribute(element, "pic_url"));
    const int integral = numberAttribute(element, "integral");
    info.setIntegral(integral == INT_MAX || integral == INT_MIN ? 0 : integral);
    info.setHomepage(textAttribute(element, "homepage"));
    return true;
}

// ---- IVZUserManagement ----

IVZUserManagement::~IVZUserManagement()
{
    m_userName.clear();
    m_userId = -1;
}

// ---- CVZUserManagementClient ----

CVZUserManagementClient::~CVZUserManagementClient()
{
    cancelAllRequests();
}

std::string CVZUserManagementClient::textKey()
{
    return userCentreTextKey();
}

std::string CVZUserManagementClient::makeSign(std::string text)
{
    return userCentreSign(text);
}

void CVZUserManagementClient::login(std::string account, std::string password, int mcfgid)
{
    if (getUrl().empty()) {
        fireLogin(VZUC_NO_SERVER_URL, kNoUrlText);
        return;
    }
    CVZUserCentreForm form(textKey());
    form.addHead("login", mcfgid);
    form.addSign();
    form.addUrlEncoded("key", "");
    form.addEnciphered("vzusername", account);
    form.addEnciphered("vzpassword", password);
    submitForm(*this, new CVZLoginRequest(this), form);
}

void CVZUserManagementClient::checkLogin(int mcfgid)
{
    if (userId() == -1) {
        fireCheckLogin(VZUC_REFUSED, "UserID is -1!");
        return;
    }
    CVZUserCentreForm form = headForm("checklogin", mcfgid, tokenKey());
    form.addSign();
    submitForm(*this, new CVZCheckLoginRequest(this), form);
}

void CVZUserManagementClient::logout(int mcfgid)
{
    if (userId() == -1) {
        fireLogout(VZUC_REFUSED);
        return;
    }
    CVZUserCentreForm form = headForm("logout", mcfgid, tokenKey());
    form.addSign();
    submitForm(*this, new CVZLogoutRequest(this), form);
}

void CVZUserManagementClient::getUserInfo(int userId, int mcfgid)
{
    if (this->userId() == -1) {
        CVZUserInfo empty;
        fireUserInfo(VZUC_REFUSED, userId, &empty, "");
        return;
    }
    CVZUserCentreForm form = headForm("userids", mcfgid, tokenKey());
    form.addEnciphered("getids", std::to_string(userId));
    form.addSign();
    submitForm(*this, new CVZCheckOutUserInfoRequest(this, userId), form);
}

void CVZUserManagementClient::getUserRights(int mcfgid)
{
    if (userId() == -1) {
        std::set<std::string> empty;
        fireUserRights(VZUC_REFUSED, &empty);
        return;
    }
    CVZUserCentreForm form = headForm("get_user_right", mcfgid, tokenKey());
    form.addSign();
    submitForm(*this, new CVZCheckoutUserPrivilegesRequest(this), form);
}

void CVZUserManagementClient::findUser(std::string searchKey, short page, short pageSize, long mcfgid)
{
    if (userId() == -1) {
        fireFindUser(VZUC_REFUSED, {});
        return;
    }
    CVZUserCentreForm form = headForm("usersearch", int(mcfgid), tokenKey());
    form.addEnciphered("searchkey", searchKey);
    form.addEnciphered("page", std::to_string(page));
    form.addEnciphered("pagesize", std::to_string(pageSize));
    form.addSign();
    submitForm(*this, new CVZFindUserRequest(this), form);
}

void CVZUserManagementClient::uploadImage(std::string fileName, const char* data, int length, int,
                                          void* context)
{
    auto* request = new CVZUploadImageRequest(this);
    request->setUrl(getUrl());
    request->setContext(context);
    if (!request->buildForm(tokenKey(), textKey(), fileName, data, length, 1)) {
        delete request; // an incomplete form must not go out
        fireUploadImage(VZUC_NO_MEMORY, fileName, "", context);
        return;
    }
    submitRequest(request);
}

void CVZUserManagementClient::uploadFile(std::string fileName, const char* data, int length, int,
                                         void* context)
{
    auto* request = new CVZUploadFileRequest(this);
    request->setUrl(getUrl());
    request->setContext(context);
    if (!request->buildForm(tokenKey(), textKey(), fileName, data, length, 1)) {
        delete request; // an incomplete form must not go out
        fireUploadFile(VZUC_NO_MEMORY, fileName, "", context);
        return;
    }
    submitRequest(request);
}

void CVZUserManagementClient::fireLogin(int code, std::string message)
{
    fire([&](IVZUserManagementClientHandler& h) { h.onLogin(code, message); });
}

void CVZUserManagementClient::fireCheckLogin(int code, std::string message)
{
    fire([&](IVZUserManagementClientHandler& h) { h.onCheckLogin(code, message); });
}

void CVZUserManagementClient::fireLogout(int code)
{
    fire([&](IVZUserManagementClientHandler& h) { h.onLogout(code); });
}

void CVZUserManagementClient::fireUserInfo(int code, int userId, CVZUserInfo* info, std::string message)
{
    fire([&](IVZUserManagementClientHandler& h) { h.onUserInfo(code, userId, info, message); });
}

void CVZUserManagementClient::fireUserRights(int code, std::set<std::string>* rights)
{
    fire([&](IVZUserManagementClientHandler& h) { h.onUserRights(code, rights); });
}

void CVZUserManagementClient::fireFindUser(int code, std::vector<CVZUserInfo*> users)
{
    fire([&](IVZUserManagementClientHandler& h) { h.onFindUser(code, users); });
}

void CVZUserManagementClient::fireUploadImage(int code, std::string fileName, std::string filePath,
                                              void* context)
{
    fire([&](IVZUserManagementClientHandler& h) { h.onUploadImage(code, fileName, filePath, context); });
}

void CVZUserManagementClient::fireUploadFile(int code, std::string fileName, std::string filePath,
                                             void* context)
{
    fire([&](IVZUserManagementClientHandler& h) { h.onUploadFile(code, fileName, filePath, context); });
}

// ---- requests ----

void CVZUserManagementRequest::onCancel(int)
{
    delete this;
}

void CVZUserManagementRequest::onResponse(int code, CVZHttpResponse response)
{
    // A client destroyed with the request in flight cleared our client: there
    // is nobody left to tell.
    if (client())
        handleResponse(code, response);
    delete this;
}

void CVZLoginRequest::handleResponse(int code, const CVZHttpResponse& response)
{
    CVZUserCentreReply reply;
    if (reply.check(code, response, false) == VZUC_TRANSFER_FAILED) {
        owner()->fireLogin(VZUC_TRANSFER_FAILED, kLoginFailedText);
        return;
    }
    reply.decipher(response, CVZUserManagementClient::textKey());
    if (!reply.parse()) {
        owner()->fireLogin(VZUC_BAD_REPLY, kLoginFailedText);
        return;
    }
    if (TiXmlElement* login = reply.child("login")) {
        if (!vzuc::hasAttribute(login, "uid")) {
            owner()->fireLogin(VZUC_BAD_REPLY, maskReplySecrets(reply.text()));
            return;
        }
        owner()->setUserId(vzuc::numberAttribute(login, "uid"));
        if (!vzuc::hasAttribute(login, "tokenkey")) {
            owner()->fireLogin(VZUC_BAD_REPLY, maskReplySecrets(reply.text()));
            return;
        }
        owner()->setTokenKey(vzuc::textAttribute(login, "tokenkey"));
        owner()->fireLogin(VZUC_OK, kLoginOkText);
        return;
    }
    if (TiXmlElement* error = reply.child("errorInfo")) {
        owner()->fireLogin(VZUC_LOGIN_REFUSED, vzuc::textAttribute(error, "message"));
        return;
    }
    owner()->fireLogin(VZUC_BAD_REPLY, maskReplySecrets(reply.text()));
}

void CVZCheckLoginRequest::handleResponse(int code, const CVZHttpResponse& response)
{
    CVZUserCentreReply reply;
    const int checked = reply.check(code, response);
    if (checked != VZUC_OK) {
        owner()->fireCheckLogin(checked, reply.failureText());
        return;
    }
    reply.decipher(response, CVZUserManagementClient::textKey());
    if (!reply.parse()) {
        owner()->fireCheckLogin(VZUC_BAD_REPLY, maskReplySecrets(reply.text()));
        return;
    }
    if (TiXmlElement* error = reply.child("errorInfo")) {
        owner()->fireCheckLogin(VZUC_REFUSED, vzuc::textAttribute(error, "message"));
        return;
    }
    if (reply.child("checklogin")) {
        owner()->fireCheckLogin(VZUC_OK, "");
        return;
    }
    owner()->fireCheckLogin(VZUC_BAD_REPLY, maskReplySecrets(reply.text()));
}

void CVZLogoutRequest::handleResponse(int code, const CVZHttpResponse& response)
{
    CVZUserCentreReply reply;
    const int checked = reply.check(code, response);
    if (checked != VZUC_OK) {
        owner()->fireLogout(checked);
        return;
    }
    reply.decipher(response, CVZUserManagementClient::textKey());
    owner()->fireLogout(reply.textContains("errorInfo") ? VZUC_REFUSED : VZUC_OK);
}

void CVZCheckOutUserInfoRequest::handleResponse(int code, const CVZHttpResponse& response)
{
    CVZUserInfo empty;
    CVZUserCentreReply reply;
    const int checked = reply.check(code, response);
    if (checked != VZUC_OK) {
        owner()->fireUserInfo(checked, m_userId, &empty, "");
        return;
    }
    reply.decipher(response, CVZUserManagementClient::textKey());
    if (!reply.parse()) {
        owner()->fireUserInfo(VZUC_BAD_REPLY, m_userId, &empty, "");
        return;
    }
    if (TiXmlElement* user = reply.child("userids")) {
        CVZUserInfo info;
        if (!readUserInfo(user, info)) {
            owner()->fireUserInfo(VZUC_BAD_REPLY, m_userId, &empty, maskReplySecrets(reply.text()));
            return;
        }
        owner()->fireUserInfo(VZUC_OK, m_userId, &info, "");
        return;
    }
    if (TiXmlElement* error = reply.child("errorInfo")) {
        owner()->fireUserInfo(VZUC_REFUSED, m_userId, &empty, vzuc::textAttribute(error, "message"));
        return;
    }
    owner()->fireUserInfo(VZUC_BAD_REPLY, m_userId, &empty, maskReplySecrets(reply.text()));
}

void CVZCheckoutUserPrivilegesRequest::handleResponse(int code, const CVZHttpResponse& response)
{
    std::set<std::string> rights;
    CVZUserCentreReply reply;
    const int checked = reply.check(code, response);
    if (checked != VZUC_OK) {
        owner()->fireUserRights(checked, &rights);
        return;
    }
    reply.decipher(response, CVZUserManagementClient::textKey());
    if (reply.textContains("errorInfo")) {
        owner()->fireUserRights(VZUC_REFUSED, &rights);
        return;
    }
    TiXmlElement* element = reply.parse() ? reply.child("get_user_right") : nullptr;
    if (!element) {
        owner()->fireUserRights(VZUC_BAD_REPLY, &rights);
        return;
    }
    addRights(vzuc::textAttribute(element, "ur_rights"), rights);
    addRights(vzuc::textAttribute(element, "sg_action_list"), rights);
    owner()->fireUserRights(VZUC_OK, &rights);
}

void CVZFindUserRequest::handleResponse(int code, const CVZHttpResponse& response)
{
    CVZUserCentreReply reply;
    const int checked = reply.check(code, response);
    if (checked != VZUC_OK) {
        owner()->fireFindUser(checked, {});
        return;
    }
    reply.decipher(response, CVZUserManagementClient::textKey());
    if (reply.textContains("errorInfo")) {
        owner()->fireFindUser(VZUC_REFUSED, {});
        return;
    }
    if (!reply.parse()) {
        owner()->fireFindUser(VZUC_BAD_REPLY, {});
        return;
    }
    std::vector<CVZUserInfo> found;
    for (TiXmlElement* e = reply.child("usersearch"); e; e = e->NextSiblingElement("usersearch")) {
        CVZUserInfo info;
        if (readUserInfo(e, info))
            found.push_back(std::move(info));
    }
    std::vector<CVZUserInfo*> users;
    for (CVZUserInfo& info : found)
        users.push_back(&info);
    owner()->fireFindUser(VZUC_OK, users);
}

bool CVZUploadImageRequest::buildForm(std::string token, std::string cipherKey, std::string fileName,
                                      const char* data, int length, int mcfgid)
{
    m_fileName = std::move(fileName);
    return addUserCentreUploadForm(*this, token, cipherKey, m_fileName, data, length, mcfgid);
}

void CVZUploadImageRequest::report(int code, std::string filePath)
{
    owner()->fireUploadImage(code, m_fileName, std::move(filePath), m_context);
}

void CVZUploadFileRequest::report(int code, std::string filePath)
{
    owner()->fireUploadFile(code, fileName(), std::move(filePath), context());
}

void CVZUploadImageRequest::handleResponse(int code, const CVZHttpResponse& response)
{
    CVZUserCentreReply reply;
    const int checked = reply.check(code, response);
    if (checked != VZUC_OK) {
        report(checked, "");
        return;
    }
    reply.decipher(response, CVZUserManagementClient::textKey());
    if (!reply.parse()) {
        report(VZUC_BAD_REPLY, "");
        return;
    }
    if (reply.child("errorInfo")) {
        report(VZUC_REFUSED, "");
        return;
    }
    if (TiXmlElement* posted = reply.child("postimg")) {
        if (vzuc::hasAttribute(posted, "filepath"))
            report(VZUC_OK, vzuc::textAttribute(posted, "filepath"));
        else
            report(VZUC_NO_FILE_PATH, "");
        return;
    }
    report(VZUC_BAD_REPLY, "");
}
