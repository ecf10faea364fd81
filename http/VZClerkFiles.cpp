#include "VZClerkFiles.h"

#include "VZServiceRequests.h"
#include "VZUserCentreProtocol.h"
#include "VZUserManagementClient.h"

#include <tinyxml.h>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isWebAddress(const std::string& url)
{
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

// What createFreeFileAt needs but does not yet make: a usable name, in a
// folder that is there and takes new files.
bool folderTakesNewFile(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string name =
        CVZFileTransmiter::bareFileName(path.substr(slash == std::string::npos ? 0 : slash + 1));
    if (name.empty())
        return false;
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    struct stat info = {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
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
    // A second press of accept while the file arrives would fetch it again.
    if (isReceiving())
        return true;
    // Nothing is created for an address that will not be fetched; the file
    // of one that will is created when its download goes to a worker.
    const bool web = isWebAddress(m_downloadAddress);
    if (web && !folderTakesNewFile(path))
        return false;
    setState(kReceiving);

    auto* request = new CVZClerkDownloadFileRequest; // deletes itself after its report
    // libcurl fetches nothing but http and https; anything else fails as 5.
    request->setUrl(m_downloadAddress);
    if (web)
        request->setTargetPath(path);
    m_stage = std::make_shared<SVZDownloadStage>();
    request->setStage(m_stage);
    // One visitor's files never take every file worker.
    request->setTransferParty(std::to_string(m_contact.kind) + ":" + std::to_string(m_contact.id));
    request->setProgressData(&m_progressRecord);
    request->setTransferId(id());
    request->setHandler(m_fileHandler);
    request->setContactId(m_contact);
    if (std::shared_ptr<CVZHttpTransferStop> stop = request->transferStop())
        m_downloads.push_back(std::move(stop));
    request->start();
    // Gone to a worker at once: the file is there (a start that failed at
    // once has removed it again).
    if (m_stage->stage == SVZDownloadStage::Running && !m_stage->path.empty())
        setPath(m_stage->path);
    return true;
}

bool CVZClerkFileReceiver::isReceiving() const
{
    return m_stage && m_stage->stage != SVZDownloadStage::Ended;
}

bool CVZClerkFileReceiver::isWaitingForWorker() const
{
    return m_stage && m_stage->stage == SVZDownloadStage::Waiting;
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
