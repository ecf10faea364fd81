#include "VZClerkFiles.h"

#include "VZServiceRequests.h"
#include "VZUserCentreProtocol.h"
#include "VZUserManagementClient.h"

#include <tinyxml.h>

#include <cerrno>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

namespace {

bool isWebAddress(const std::string& url)
{
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

// "name.ext" -> "name (n).ext"; a leading dot is no extension.
std::string numberedName(const std::string& name, int n)
{
    const std::size_t dot = name.rfind('.');
    const std::string suffix = " (" + std::to_string(n) + ")";
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

} // namespace

std::string createFreeFile(const std::string& folder, const std::string& name)
{
    const std::string bare = CVZFileTransmiter::bareFileName(name);
    if (bare.empty())
        return std::string();
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (int n = 0; n < 1000; ++n) {
        const std::string path = prefix + (n == 0 ? bare : numberedName(bare, n));
        // O_EXCL: an existing file (or a link planted under the name) stays as it is.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

// ---- receiver ----

void CVZClerkFileReceiver::setFileName(const std::string& name)
{
    m_fileName = bareFileName(name);
}

std::string CVZClerkFileReceiver::fileName() const
{
    return m_fileName.empty() ? CVZFileReceiver::fileName() : m_fileName;
}

void CVZClerkFileReceiver::setProgressRecord(const CVZContact* record)
{
    m_progressRecord = record ? CVZContact(*record) : CVZContact();
}

bool CVZClerkFileReceiver::start(const std::string& path)
{
    if (!m_fileHandler)
        return false;
    const std::size_t cut = path.find_last_of('/');
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    // Nothing is created for an address that will not be fetched.
    std::string target;
    if (isWebAddress(m_downloadAddress)) {
        target = createFreeFile(folder, name);
        if (target.empty())
            return false;
        setPath(target);
    }
    setState(kReceiving);

    auto* request = new CVZClerkDownloadFileRequest; // deletes itself after its report
    // libcurl fetches nothing but http and https; anything else fails as 5.
    request->setUrl(m_downloadAddress);
    if (!target.empty())
        request->setDownloadFile(target);
    request->setProgressData(&m_progressRecord);
    request->setTransferId(id());
    request->setHandler(m_fileHandler);
    request->setContactId(m_contact);
    request->start();
    return true;
}

void CVZClerkFileReceiver::cancel()
{
    setState(kEnded);
}

void CVZClerkFileReceiver::refuse()
{
    setState(kEnded);
}

// ---- upload ----

void CVZClerkUploadFileRequest::setContact(const CVZContact* contact)
{
    m_hasContact = contact != nullptr;
    m_contact = contact ? CVZContact(*contact) : CVZContact();
}

bool CVZClerkUploadFileRequest::buildForm(const std::string& token, const std::string& requestKey,
                                          const std::string& fileName, const char* data, int length,
                                          int mcfgid)
{
    m_fileName = fileName;
    return addUserCentreUploadForm(*this, token, requestKey, fileName, data, length, mcfgid);
}

void CVZClerkUploadFileRequest::onDataReceived(int)
{
}

void CVZClerkUploadFileRequest::report(int code, const std::string& address)
{
    if (m_fileHandler)
        m_fileHandler->onSendResult(code, m_fileName, address, m_hasContact ? &m_contact : nullptr,
                                    m_transferId);
    delete this;
}

void CVZClerkUploadFileRequest::onResponse(int code, CVZHttpResponse response)
{
    if (!m_fileHandler) {
        delete this;
        return;
    }
    CVZUserCentreReply reply;
    const int checked = reply.check(code, response);
    if (checked != VZUC_OK) {
        report(checked, std::string());
        return;
    }
    reply.decipher(response, m_userCentreClient ? CVZUserManagementClient::textKey() : userCentreTextKey());
    if (!reply.parse()) {
        report(VZUC_BAD_REPLY, std::string());
        return;
    }
    if (reply.child("errorInfo")) {
        report(VZUC_REFUSED, std::string());
        return;
    }
    if (const TiXmlElement* posted = reply.child("postimg")) {
        // Without an address there is nothing to tell the visitor.
        if (!vzuc::hasAttribute(posted, "filepath"))
            report(VZUC_NO_FILE_PATH, std::string());
        else
            report(VZUC_OK, vzuc::textAttribute(posted, "filepath"));
        return;
    }
    report(VZUC_BAD_REPLY, std::string());
}

void CVZClerkUploadFileRequest::onCancel(int)
{
    delete this;
}
