#pragma once
// The requests of the user-centre client. Each is created by one client
// operation, submitted through that client and deletes itself after its one
// event (or silently when cancelled, or when its client went away).

#include "VZHttpAPIClient.h"

#include <string>

class CVZUserManagementClient;

class CVZUserManagementRequest : public CVZHttpAPIRequest
{
public:
    explicit CVZUserManagementRequest(CVZUserManagementClient* owner) : m_owner(owner)
    {
        setBodyBound(vzhttp::kUserCentreReplyBound);
    }
    void onCancel(int reason) override;
    void onResponse(int code, CVZHttpResponse response) final;

protected:
    // Reports the result through the owner's fire operation.
    virtual void handleResponse(int code, const CVZHttpResponse& response) = 0;
    CVZUserManagementClient* owner() const { return m_owner; }

private:
    CVZUserManagementClient* m_owner;
};

class CVZLoginRequest : public CVZUserManagementRequest
{
public:
    using CVZUserManagementRequest::CVZUserManagementRequest;

protected:
    void handleResponse(int code, const CVZHttpResponse& response) override;
};

class CVZCheckLoginRequest : public CVZUserManagementRequest
{
public:
    using CVZUserManagementRequest::CVZUserManagementRequest;

protected:
    void handleResponse(int code, const CVZHttpResponse& response) override;
};

class CVZLogoutRequest : public CVZUserManagementRequest
{
public:
    // Urgent: sent on the way out, it must reach the service even while
    // every other call hangs on a service that does not answer.
    explicit CVZLogoutRequest(CVZUserManagementClient* owner) : CVZUserManagementRequest(owner)
    {
        setUrgent();
    }

protected:
    void handleResponse(int code, const CVZHttpResponse& response) override;
};

class CVZCheckOutUserInfoRequest : public CVZUserManagementRequest
{
public:
    CVZCheckOutUserInfoRequest(CVZUserManagementClient* owner, int userId)
        : CVZUserManagementRequest(owner), m_userId(userId)
    {
    }

protected:
    void handleResponse(int code, const CVZHttpResponse& response) override;

private:
    int m_userId;
};

class CVZCheckoutUserPrivilegesRequest : public CVZUserManagementRequest
{
public:
    using CVZUserManagementRequest::CVZUserManagementRequest;

protected:
    void handleResponse(int code, const CVZHttpResponse& response) override;
};

class CVZFindUserRequest : public CVZUserManagementRequest
{
public:
    using CVZUserManagementRequest::CVZUserManagementRequest;

protected:
    void handleResponse(int code, const CVZHttpResponse& response) override;
};

class CVZUploadImageRequest : public CVZUserManagementRequest
{
public:
    using CVZUserManagementRequest::CVZUserManagementRequest;

    void setContext(void* context) { m_context = context; }
    // The "postimg" multipart form; false when libcurl refused a part.
    bool buildForm(std::string token, std::string cipherKey, std::string fileName, const char* data,
                   int length, int mcfgid);
    const std::string& fileName() const { return m_fileName; }

protected:
    void handleResponse(int code, const CVZHttpResponse& response) override;
    virtual void report(int code, std::string filePath);
    void* context() const { return m_context; }

private:
    std::string m_fileName;
    void* m_context = nullptr;
};

// The same upload, reported through the file event.
class CVZUploadFileRequest : public CVZUploadImageRequest
{
public:
    using CVZUploadImageRequest::CVZUploadImageRequest;

protected:
    void report(int code, std::string filePath) override;
};
