#pragma once
// Requests to the service's plain web endpoints (not the XML-RPC API): the
// WeChat message post, the download of a file with progress, the mini-window
// setting of the web sites, the advertisement and the news pop-up. Each is
// allocated with new, set up, started without a client and then deletes
// itself at the end of its reply (or cancel) handling. Replies are small XML
// documents whose root is "data" (in any case).
//
// Result codes: 0 success; 1 bad reply (no or other root, or no expected
// element); 2 transfer failure, HTTP status other than 200 or empty body;
// 3 the service answered "errorInfo"; 4 no memory for the reply; 5 failed
// download.

#include "VZClerkFileHandler.h"
#include "VZContact.h"
#include "VZHttpAPIClient.h"

#include <cstdint>
#include <memory>
#include <string>

class CVZOnlineClerkMainDialogBase;

enum
{
    VZSERVICE_OK = 0,
    VZSERVICE_BAD_REPLY = 1,
    VZSERVICE_TRANSFER_FAILED = 2,
    VZSERVICE_SERVER_ERROR = 3,
    VZSERVICE_NO_MEMORY = 4,
    VZSERVICE_DOWNLOAD_FAILED = 5
};

struct SVZAdvertInfo
{
    int adId = 0;
    std::string adContent;
    std::string adLinkUrl;
    std::string adTitle;

    void setAdId(int value) { adId = value; }
    void setAdContent(std::string value) { adContent = std::move(value); }
    void setAdLinkUrl(std::string value) { adLinkUrl = std::move(value); }
    void setAdTitle(std::string value) { adTitle = std::move(value); }
};

struct SVZSpreadInfo
{
    std::string title;
    std::string url;
    std::string name;
    int width = 0;
    int height = 0;
    int id = 0;
    int usertype = 0;
    int state = 0;

    void setTitle(std::string value) { title = std::move(value); }
    void setUrl(std::string value) { url = std::move(value); }
    void setName(std::string value) { name = std::move(value); }
    void setWidth(int value) { width = value; }
    void setHeight(int value) { height = value; }
    void setId(int value) { id = value; }
    void setUsertype(int value) { usertype = value; }
    void setState(int value) { state = value; }
    void clear() { *this = SVZSpreadInfo(); }
};

// The web-site management's side of the mini-window setting.
class IVZWebsiteMiniWinSettings
{
public:
    virtual ~IVZWebsiteMiniWinSettings() = default;
    virtual void setMiniWinEnabled(int websiteId, bool enabled) = 0;
    virtual void onMiniWinSetInfo(int code, std::string message) = 0;
};

// What these requests need of the clerk module (implemented by the core).
class IVZServiceRequestOwner
{
public:
    virtual ~IVZServiceRequestOwner() = default;
    // Null while there is no main window.
    virtual CVZOnlineClerkMainDialogBase* mainDialog() = 0;
    virtual std::int64_t serverTime() = 0;
    virtual std::string advertUrl() = 0;
    virtual std::string spreadInfoUrl() = 0;
    // Null without a web-site management.
    virtual IVZWebsiteMiniWinSettings* websiteManagement() = 0;
};

// The shared reading of a plain-XML reply. Returns 0 and the root ("data")
// element through the document, or 1, 2 or 4.
class TiXmlDocument;
class TiXmlElement;
int readServiceReply(int transferCode, const CVZHttpResponse& response, TiXmlDocument& document,
                     TiXmlElement** root);

class CVZWechatMessageRequest : public CVZHttpAPIRequest
{
public:
    CVZWechatMessageRequest() { setBodyBound(vzhttp::kWebApiReplyBound); }
    void setOwner(IVZServiceRequestOwner* owner) { m_owner = owner; }
    // 1: never show a tip (ending a dialogue).
    void setQuiet(int quiet) { m_quiet = quiet; }

    void onResponse(int code, CVZHttpResponse response) override;
    void onCancel(int reason) override;

    // The tip line shown for a failed send: errmsg + "(code)", or the default text.
    static std::string tipText(int code, const std::string& errmsg);

private:
    void finish(int code, const std::string& errmsg);

    IVZServiceRequestOwner* m_owner = nullptr;
    int m_quiet = 0;
};

// How far a download got, shared by the download and the record of the file
// it fetches (GUI thread only).
struct SVZDownloadStage
{
    enum EStage
    {
        Waiting, // for a file worker: nothing is created yet
        Running, // on a worker, into path
        Ended,   // completed (reported or not)
    };
    EStage stage = Waiting;
    std::string path; // the part file while it runs; the final file once received
};

// Downloads one file to a local path; progress and result go to the handler
// on the GUI thread. A download stopped through its transferStop() reports
// nothing, and leaves no file.
class CVZClerkDownloadFileRequest : public CVZHttpAPIRequest
{
public:
    CVZClerkDownloadFileRequest();
    ~CVZClerkDownloadFileRequest() override;

    // The file goes to path: it is written to a part file beside it, made
    // only as the download goes to a worker (one that waits for a worker has
    // made nothing), and takes path (the first free "name (n).ext" beside a
    // taken name) once it is whole. A part file that cannot be made, or a
    // name that cannot be taken, fails as a download does. The result names
    // the final file. Before the start.
    void setTargetPath(std::string path);
    // Kept up to date from the start to the completion.
    void setStage(std::shared_ptr<SVZDownloadStage> stage) { m_stage = std::move(stage); }

    void setNoteText(std::string text) { m_noteText = std::move(text); }
    // The party the file comes from; a copy is kept (the record may go away
    // before the download ends). Null keeps an empty contact.
    void setProgressData(const CVZContact* visitor);
    void setTransferId(int id) { m_transferId = id; }
    // Reports go to the handler only while it lives; the file is written anyway.
    void setHandler(CVZClerkFileHandlerRef handler) { m_handler = std::move(handler); }
    void setContactId(int kind, int id) { m_contactKey = CVZContact::SVZContactKey(kind, id); }
    void setContactId(const CVZContact::SVZContactKey& key) { m_contactKey = key; }

    void onTransferProgress(int received, int total) override;
    void onFileWritten(int total) override;
    void onResponse(int code, CVZHttpResponse response) override;
    void onCancel(int reason) override;

protected:
    void onTransferGoing() override;
    // The handler hears onReceiveStarted.
    void onTransferStarted() override;

private:
    CVZContact contactFromId() const;
    void setEnded();

    std::string m_targetPath;
    std::shared_ptr<SVZDownloadStage> m_stage;
    std::string m_noteText;
    CVZContact m_visitor;
    int m_transferId = 0;
    CVZContact::SVZContactKey m_contactKey;
    CVZClerkFileHandlerRef m_handler;
};

class CVZInitativeConfigRequest : public CVZHttpAPIRequest
{
public:
    CVZInitativeConfigRequest() { setBodyBound(vzhttp::kWebApiReplyBound); }
    void setOwner(IVZServiceRequestOwner* owner) { m_owner = owner; }
    void onResponse(int code, CVZHttpResponse response) override;
    void onCancel(int reason) override;

private:
    IVZServiceRequestOwner* m_owner = nullptr;
};

class CVZClerkAdvertHolder;
class CVZClerkConsultHolder;

class CVZAdvertisementRequest : public CVZHttpAPIRequest
{
public:
    CVZAdvertisementRequest() { setBodyBound(vzhttp::kWebApiReplyBound); }
    void setOwner(CVZClerkAdvertHolder* owner) { m_owner = owner; }
    void onResponse(int code, CVZHttpResponse response) override;
    void onCancel(int reason) override;

private:
    CVZClerkAdvertHolder* m_owner = nullptr;
};

class CVZClerkConsultRequest : public CVZHttpAPIRequest
{
public:
    CVZClerkConsultRequest() { setBodyBound(vzhttp::kWebApiReplyBound); }
    void setOwner(CVZClerkConsultHolder* owner) { m_owner = owner; }
    void onResponse(int code, CVZHttpResponse response) override;
    void onCancel(int reason) override;

private:
    CVZClerkConsultHolder* m_owner = nullptr;
};

// Keeps the advertisement shown beside the chat's send button. A holder must
// outlive the request it started.
class CVZClerkAdvertHolder
{
public:
    void setModule(IVZServiceRequestOwner* module) { m_module = module; }
    void requestAdvert();
    void setAdvert(int code, SVZAdvertInfo* record);
    const SVZAdvertInfo& advert() const { return m_advert; }

private:
    IVZServiceRequestOwner* m_module = nullptr;
    SVZAdvertInfo m_advert;
};

// Opens the news pop-up. A holder must outlive the request it started.
class CVZClerkConsultHolder
{
public:
    void setModule(IVZServiceRequestOwner* module) { m_module = module; }
    void requestSpreadInfo();
    void onSpreadInfo(int code, SVZSpreadInfo* record);

private:
    IVZServiceRequestOwner* m_module = nullptr;
};
