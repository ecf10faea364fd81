#pragma once
// How the clerk's files actually travel: a visitor's (or a frequent) file is
// downloaded over HTTP from the address it came with, and a clerk's file is
// uploaded to the user centre, whose reply gives the address the visitor is
// told. Progress and results go to an IVZClerkFileHandler on the GUI thread.

#include "VZClerkFileHandler.h"
#include "VZContact.h"
#include "VZFileReceiver.h"
#include "VZFreeFile.h"
#include "VZHttpAPIClient.h"
#include "VZServiceRequests.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CVZUserManagementClient;

// The record of a file offered to the clerk; start() downloads it.
class CVZClerkFileReceiver : public CVZFileReceiver
{
public:
    void setDownloadAddress(std::string address) { m_downloadAddress = std::move(address); }
    const std::string& downloadAddress() const { return m_downloadAddress; }
    // The offered name, reduced to a bare file name ("" when none is usable).
    void setFileName(const std::string& name);
    // The offered bare name; without one, the name of the path.
    std::string fileName() const override;
    // The offering party's record: a failed download names it. A copy is kept.
    void setProgressRecord(const CVZContact* record);
    void setContact(const CVZContact::SVZContactKey& key) { m_contact = key; }
    const CVZContact::SVZContactKey& contact() const { return m_contact; }
    // Kept as a reference: a handler gone before the start leaves none.
    void setFileHandler(CVZClerkFileHandlerRef handler) { m_fileHandler = std::move(handler); }
    IVZClerkFileHandler* fileHandler() const { return m_fileHandler.get(); }

    // Starts the download into path (UTF-8). The last component of the path is
    // reduced to a bare name. The file arrives under a part name beside it,
    // made when the download goes to a file worker (path() tells which from
    // then on), and takes the name only when whole; an existing file is never
    // replaced: the first free "name (n).ext" in the same folder is taken,
    // and the result names it. A download that waits for a worker has
    // created nothing.
    // The downloads of one party (the contact) take at most two file
    // workers at once. False, with nothing started, without a living file
    // handler or when the folder takes no new file under that name. Only
    // http and https addresses are fetched; anything else ends as result 5.
    // One download at a time: while one waits or runs, a further start
    // starts nothing and returns true (the file is on its way).
    bool start(const std::string& path) override;
    // A download started here waits for a file worker or runs: the offer is
    // being received.
    bool isReceiving() const;
    // ... and it still waits for a worker.
    bool isWaitingForWorker() const;
    // State 7. A download that runs or waits is stopped and its file removed,
    // one that has ended unreported too: a file the clerk refused is not kept.
    // A stopped download reports nothing.
    void cancel() override;
    void refuse() override;

private:
    std::string m_downloadAddress;
    std::string m_fileName;
    CVZContact m_progressRecord;
    CVZContact::SVZContactKey m_contact;
    CVZClerkFileHandlerRef m_fileHandler;
    std::vector<std::shared_ptr<CVZHttpTransferStop>> m_downloads; // one for each start
    std::shared_ptr<SVZDownloadStage> m_stage;                     // of the latest start
};

// Multipart upload of a clerk's file to the user centre.
class CVZClerkUploadFileRequest : public CVZHttpAPIRequest
{
public:
    CVZClerkUploadFileRequest() { setBodyBound(vzhttp::kUserCentreReplyBound); }
    // Source of the key that deciphers the reply.
    void setUserCentreClient(CVZUserManagementClient* client) { m_userCentreClient = client; }
    // The party the file goes to; a copy is kept for the report.
    void setContact(const CVZContact* contact);
    void setTransferId(int32_t id) { m_transferId = id; }
    // Reports go to the handler only while it lives.
    void setFileHandler(CVZClerkFileHandlerRef handler) { m_fileHandler = std::move(handler); }

    // The post: myaction "postimg" enciphered with the request key, key (the
    // token), mcfgid, uip "0.0.0.0", an empty sign and the file part
    // "uploadfile". The bytes are copied. False when a part could not be made.
    bool buildForm(const std::string& token, const std::string& requestKey, const std::string& fileName,
                   const char* data, int length, int mcfgid);
    const std::string& fileName() const { return m_fileName; }

    void onDataReceived(int total) override;
    void onResponse(int code, CVZHttpResponse response) override;
    void onCancel(int reason) override;

private:
    void report(int code, const std::string& address);

    std::string m_fileName;
    CVZUserManagementClient* m_userCentreClient = nullptr; // not owned
    CVZContact m_contact;
    bool m_hasContact = false;
    int32_t m_transferId = 0;
    CVZClerkFileHandlerRef m_fileHandler;
};
