#include "VZServiceRequests.h"
#include "VZXmlDocument.h"

#include "VZDialogInterfaces.h"
#include "VZFreeFile.h"
#include "VZTextUtil.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::string attributeText(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value ? value : "";
}

// strtol base 10; a missing attribute or one without digits gives 0.
int attributeNumber(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value ? int(std::strtol(value, nullptr, 10)) : 0;
}

} // namespace

int readServiceReply(int transferCode, const CVZHttpResponse& response, TiXmlDocument& document,
                     TiXmlElement** root)
{
    *root = nullptr;
    if (transferCode != 0 || response.statusCode() != 200 || response.bodyLength() <= 0)
        return VZSERVICE_TRANSFER_FAILED;
    std::string text;
    try {
        text = response.body();
    } catch (const std::bad_alloc&) {
        return VZSERVICE_NO_MEMORY;
    }
    parseXmlText(document, text, TIXML_DEFAULT_ENCODING, kVZXmlServiceReplyMaxBytes);
    TiXmlElement* first = document.FirstChildElement();
    if (!first || compareNoCase(first->ValueStr(), "data") != 0)
        return VZSERVICE_BAD_REPLY;
    *root = first;
    return VZSERVICE_OK;
}

namespace {

// A reply carrying one record element: 0 and that element, 3 on "errorInfo",
// 1 without the element, else what readServiceReply gave.
int readServiceItem(int transferCode, const CVZHttpResponse& response, TiXmlDocument& document,
                    const char* name, const TiXmlElement** item)
{
    *item = nullptr;
    TiXmlElement* root = nullptr;
    const int result = readServiceReply(transferCode, response, document, &root);
    if (result != VZSERVICE_OK)
        return result;
    if (root->FirstChildElement("errorInfo"))
        return VZSERVICE_SERVER_ERROR;
    *item = root->FirstChildElement(name);
    return *item ? VZSERVICE_OK : VZSERVICE_BAD_REPLY;
}

} // namespace

// ---- WeChat message ----

std::string CVZWechatMessageRequest::tipText(int code, const std::string& errmsg)
{
    char number[32];
    std::snprintf(number, sizeof number, "(%d)", code);
    if (!errmsg.empty())
        return errmsg + number;
    return std::string("消息发送失败") + number + "。";
}

void CVZWechatMessageRequest::onResponse(int code, CVZHttpResponse response)
{
    TiXmlDocument document;
    TiXmlElement* root = nullptr;
    const int result = readServiceReply(code, response, document, &root);
    if (result != VZSERVICE_OK) {
        finish(result, std::string());
        return;
    }
    const TiXmlElement* error = root->FirstChildElement("errorInfo");
    if (!error) {
        delete this;
        return;
    }
    int errcode = -1;
    const TiXmlElement* codeElement = error->FirstChildElement("errcode");
    if (codeElement && codeElement->GetText())
        errcode = std::atoi(codeElement->GetText());
    std::string errmsg;
    const TiXmlElement* messageElement = error->FirstChildElement("errmsg");
    if (messageElement && messageElement->GetText())
        errmsg = messageElement->GetText();
    finish(errcode, errmsg);
}

void CVZWechatMessageRequest::finish(int code, const std::string& errmsg)
{
    if (code != 0 && m_quiet == 0 && m_owner) {
        if (CVZOnlineClerkMainDialogBase* dialog = m_owner->mainDialog())
            dialog->showTipInfo(2, int32_t(m_owner->serverTime()), tipText(code, errmsg), "end");
    }
    delete this;
}

void CVZWechatMessageRequest::onCancel(int)
{
    delete this;
}

// ---- download ----

CVZClerkDownloadFileRequest::CVZClerkDownloadFileRequest()
{
    // Progress is handed to the GUI thread by the pool (onTransferProgress),
    // and the start, which ends the offer's waiting (onTransferStarted).
    enableProgressReports();
    setReportsStart();
}

CVZClerkDownloadFileRequest::~CVZClerkDownloadFileRequest()
{
    setEnded();
}

void CVZClerkDownloadFileRequest::setTargetPath(std::string path)
{
    m_targetPath = std::move(path);
    setFileTransfer(); // into the file lane, though it has no file yet
}

void CVZClerkDownloadFileRequest::setEnded()
{
    if (m_stage)
        m_stage->stage = SVZDownloadStage::Ended;
}

void CVZClerkDownloadFileRequest::onTransferGoing()
{
    if (!m_targetPath.empty()) {
        // A download refused while it waited creates nothing; nor does one
        // whose file cannot be made: both end without a transfer. The bytes
        // go to a part file, which takes the wanted name only when whole.
        SVZFreeFile target;
        if (!isStopped())
            target = createPartFileAt(m_targetPath);
        const std::string path = target.path;
        adoptDownloadFile(target.file.release(), path);
        m_noteText = path;
    }
    if (m_stage) {
        m_stage->stage = SVZDownloadStage::Running;
        m_stage->path = m_noteText;
    }
}

void CVZClerkDownloadFileRequest::onTransferStarted()
{
    if (IVZClerkFileHandler* handler = m_handler.get()) {
        CVZContact contact = contactFromId();
        handler->onReceiveStarted(m_transferId, &contact);
    }
}

void CVZClerkDownloadFileRequest::setProgressData(const CVZContact* visitor)
{
    m_visitor = visitor ? CVZContact(*visitor) : CVZContact();
}

CVZContact CVZClerkDownloadFileRequest::contactFromId() const
{
    CVZContact contact;
    contact.setKey(m_contactKey);
    return contact;
}

void CVZClerkDownloadFileRequest::onTransferProgress(int received, int total)
{
    IVZClerkFileHandler* handler = m_handler.get();
    if (!handler)
        return;
    CVZContact contact = contactFromId();
    handler->onReceiveProgress(m_transferId, received, total, &contact);
}

void CVZClerkDownloadFileRequest::onFileWritten(int)
{
}

void CVZClerkDownloadFileRequest::onResponse(int code, CVZHttpResponse response)
{
    setEnded();
    // Stopped (the clerk refused the file, or the program ends): its file is
    // gone and nobody waits for a result.
    if (isStopped()) {
        delete this;
        return;
    }
    // A reply without a body (a redirect, 204 ...) writes nothing and would
    // otherwise end as success with an empty file.
    bool failed = code != 0 || response.statusCode() != 200;
    if (!failed && !m_targetPath.empty()) {
        m_noteText = keepDownloadAs(m_targetPath);
        failed = m_noteText.empty();
        if (m_stage && !failed)
            m_stage->path = m_noteText;
    } else if (!failed) {
        keepDownload();
    }
    if (IVZClerkFileHandler* handler = m_handler.get()) {
        if (failed) {
            // No path: the file is gone, and the core hands a failure's path on
            // to the pictures waiting for an upload.
            handler->onReceiveResult(VZSERVICE_DOWNLOAD_FAILED, std::string(), std::string(), &m_visitor,
                                     m_transferId);
        } else {
            CVZContact contact = contactFromId();
            handler->onReceiveResult(VZSERVICE_OK, m_noteText, m_noteText, &contact, m_transferId);
        }
    }
    delete this;
}

void CVZClerkDownloadFileRequest::onCancel(int)
{
    setEnded();
    delete this;
}

// ---- mini-window setting ----

void CVZInitativeConfigRequest::onResponse(int code, CVZHttpResponse response)
{
    IVZWebsiteMiniWinSettings* sites = m_owner ? m_owner->websiteManagement() : nullptr;
    TiXmlDocument document;
    TiXmlElement* root = nullptr;
    int result = readServiceReply(code, response, document, &root);
    std::string message;
    if (result == VZSERVICE_OK) {
        if (const TiXmlElement* error = root->FirstChildElement("errorInfo")) {
            result = VZSERVICE_SERVER_ERROR;
            message = attributeText(error, "message");
        } else if (const TiXmlElement* first = root->FirstChildElement("miniWinSetInfo")) {
            if (sites) {
                for (const TiXmlElement* item = first; item; item = item->NextSiblingElement()) {
                    // An element without both values names no setting.
                    if (!item->Attribute("webid") || !item->Attribute("miniwinenable"))
                        continue;
                    sites->setMiniWinEnabled(attributeNumber(item, "webid"),
                                             attributeNumber(item, "miniwinenable") > 0);
                }
                sites->onMiniWinSetInfo(VZSERVICE_OK, std::string());
            }
            delete this;
            return;
        } else {
            result = VZSERVICE_BAD_REPLY;
        }
    }
    if (sites)
        sites->onMiniWinSetInfo(result, message);
    delete this;
}

void CVZInitativeConfigRequest::onCancel(int)
{
    delete this;
}

// ---- advertisement ----

void CVZAdvertisementRequest::onResponse(int code, CVZHttpResponse response)
{
    if (!m_owner) {
        delete this;
        return;
    }
    TiXmlDocument document;
    const TiXmlElement* item = nullptr;
    const int result = readServiceItem(code, response, document, "clientADsInfo", &item);
    SVZAdvertInfo record;
    if (item) {
        record.setAdId(attributeNumber(item, "adId"));
        record.setAdContent(attributeText(item, "adContent"));
        record.setAdLinkUrl(attributeText(item, "adLinkUrl"));
        record.setAdTitle(attributeText(item, "adTitle"));
    }
    m_owner->setAdvert(result, &record);
    delete this;
}

void CVZAdvertisementRequest::onCancel(int)
{
    delete this;
}

void CVZClerkAdvertHolder::requestAdvert()
{
    if (!m_module)
        return;
    auto* request = new CVZAdvertisementRequest; // deletes itself after its reply
    request->setOwner(this);
    request->setUrl(m_module->advertUrl());
    request->start();
}

void CVZClerkAdvertHolder::setAdvert(int code, SVZAdvertInfo* record)
{
    if (code != 0 || !record)
        return;
    m_advert = *record;
    if (m_module) {
        if (CVZOnlineClerkMainDialogBase* dialog = m_module->mainDialog())
            dialog->setAdvertInfo(m_advert);
    }
}

// ---- news pop-up ----

void CVZClerkConsultRequest::onResponse(int code, CVZHttpResponse response)
{
    if (!m_owner) {
        delete this;
        return;
    }
    TiXmlDocument document;
    const TiXmlElement* item = nullptr;
    const int result = readServiceItem(code, response, document, "clientSpreadInfo", &item);
    SVZSpreadInfo record;
    if (item) {
        record.setId(attributeNumber(item, "id"));
        record.setUsertype(attributeNumber(item, "usertype"));
        record.setState(attributeNumber(item, "state"));
        record.setWidth(attributeNumber(item, "width"));
        record.setHeight(attributeNumber(item, "height"));
        record.setName(attributeText(item, "name"));
        record.setTitle(attributeText(item, "title"));
        record.setUrl(attributeText(item, "url"));
    }
    m_owner->onSpreadInfo(result, &record);
    delete this;
}

void CVZClerkConsultRequest::onCancel(int)
{
    delete this;
}

void CVZClerkConsultHolder::requestSpreadInfo()
{
    if (!m_module)
        return;
    auto* request = new CVZClerkConsultRequest; // deletes itself after its reply
    request->setOwner(this);
    request->setUrl(m_module->spreadInfoUrl());
    request->start();
}

void CVZClerkConsultHolder::onSpreadInfo(int code, SVZSpreadInfo* record)
{
    if (code != 0 || !record || !m_module)
        return;
    if (CVZOnlineClerkMainDialogBase* dialog = m_module->mainDialog())
        dialog->showNewsWindow(*record);
}
