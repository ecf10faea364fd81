#include "VZClerkFiles.h"

#include "VZServiceRequests.h"
#include "VZUserCentreProtocol.h"
#include "VZUserManagementClient.h"

#include <tinyxml.h>

#include <strings.h>

namespace {

bool isWebAddress(const std::string& url)
{
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

} // namespace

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
    // Nothing is created for an address that will not be fetched.
    SVZFreeFile target;
    if (isWebAddress(m_downloadAddress)) {
        target = createFreeFileAt(path);
        if (!target.file)
            return false;
        setPath(target.path);
    }
    setState(kReceiving);

    auto* request = new CVZClerkDownloadFileRequest; // deletes itself after its report
    // libcurl fetches nothing but http and https; anything else fails as 5.
    request->setUrl(m_downloadAddress);
    if (target.file)
        request->adoptDownloadFile(target.file.release(), target.path);
    request->setProgressData(&m_progressRecord);
    request->setTransferId(id());
    request->setHandler(m_fileHandler);
    request->setContactId(m_contact);
    if (std::shared_ptr<CVZHttpTransferStop> stop = request->transferStop())
        m_downloads.push_back(std::move(stop));
    request->start();
    return true;
}

void CVZClerkFileReceiver::cancel()
{
    refuse();
}

void CVZClerkFileReceiver::refuse()
{
    setState(kEnded);
    for (const std::shared_ptr<CVZHttpTransferStop>& download : m_downloads)
        download->stop();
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
    if (IVZClerkFileHandler* handler = m_fileHandler.get())
        handler->onSendResult(code, m_fileName, address, m_hasContact ? &m_contact : nullptr, m_transferId);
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
