#include "VZFrequentSentenceManagement.h"

#include "VZDialogInterfaces.h"
#include "VZTextUtil.h"

namespace {

constexpr const char* kDoneTable = "SentenceUpdate";
constexpr const char* kCreateDoneTable =
    "CREATE TABLE SentenceUpdate( id INTEGER PRIMARY KEY AUTOINCREMENT,isUpdate INTEGER NOT NULL DEFAULT 1)";

// Asked at most once per run of the program, whoever signs in.
bool s_questionAsked = false;

std::string sqliteError(sqlite3* database)
{
    const char* message = sqlite3_errmsg(database);
    return message ? message : "";
}

} // namespace

// ---- requests ----

const char* CVZMyFrequentSentenceRequest::actOf(int kind)
{
    switch (kind) {
    case kCheckoutList:
        return "checkout_list";
    case kAddGroup:
        return "add_group";
    case kUpdateGroup:
        return "upd_group";
    case kDeleteGroup:
        return "del_group";
    case kAddPhrase:
        return "add_phrase";
    case kUpdatePhrase:
        return "upd_phrase";
    case kDeletePhrase:
        return "del_phrase";
    default:
        return nullptr;
    }
}

void CVZMyFrequentSentenceRequest::setGroupArgs(int groupId, std::string name)
{
    m_groupId = groupId;
    m_groupName = std::move(name);
}

void CVZMyFrequentSentenceRequest::setPhraseArgs(int oldGroupId, int groupId, int phraseId, std::string title,
                                                 std::string content)
{
    m_oldGroupId = oldGroupId;
    m_groupId = groupId;
    m_phraseId = phraseId;
    m_title = std::move(title);
    m_content = std::move(content);
}

void CVZMyFrequentSentenceRequest::onResponse(int code, CVZHttpResponse response)
{
    const auto owner = m_owner.lock();
    if (owner && *owner) {
        TiXmlDocument document;
        const vzsentences::SVZApiReply reply =
            vzsentences::readApiReply(code, response.statusCode(), response.body(), document);
        int result = reply.code;
        if (result == vzsentences::kReplyOk && !reply.hasError) {
            result = apply(**owner, *document.RootElement());
        }
        finish(result, reply.message);
    }
    delete this;
}

void CVZMyFrequentSentenceRequest::onCancel(int reason)
{
    if (reason == 1) {
        delete this;
    }
}

int CVZMyFrequentSentenceRequest::apply(CVZFrequentSentenceManagement& owner, const TiXmlElement& data)
{
    int id = 0;
    switch (m_kind) {
    case kCheckoutList: {
        const vzsentences::SVZSentenceList list = vzsentences::readPersonalList(data);
        // The reply is the whole list: it replaces what is held, so that two
        // requests under way at once (the load and the panel's refresh) do
        // not show every sentence twice.
        owner.clearPersonal();
        for (const CVZFrequentSentenceGroup& group : list.groups) {
            owner.addPersonalGroup(group, false);
        }
        for (const CVZFrequentSentence& phrase : list.phrases) {
            owner.addPersonalPhrase(phrase, false);
        }
        owner.onMyPhraseListReply(vzsentences::kReplyOk);
        return vzsentences::kReplyOk;
    }
    case kAddGroup:
    case kUpdateGroup:
    case kDeleteGroup: {
        if (!vzsentences::readChangedId(data, "phraseGroup", "groupId", id)) {
            return vzsentences::kReplyOk;
        }
        CVZFrequentSentenceGroup group;
        group.setId(id);
        group.setName(m_groupName);
        if (m_kind == kAddGroup) {
            owner.addPersonalGroup(group, true);
        } else if (m_kind == kUpdateGroup) {
            m_groupId = id;
            owner.replacePersonalGroup(group);
        } else {
            owner.removePersonalGroup(id);
        }
        return vzsentences::kReplyOk;
    }
    case kAddPhrase:
    case kUpdatePhrase:
    case kDeletePhrase: {
        if (!vzsentences::readChangedId(data, "phrase", "phraseId", id)) {
            return vzsentences::kReplyOk;
        }
        if (m_kind == kDeletePhrase) {
            owner.removePersonalPhrase(m_groupId, id);
            return vzsentences::kReplyOk;
        }
        CVZFrequentSentence phrase;
        phrase.setId(id);
        phrase.setGroupId(m_groupId);
        phrase.setTitle(m_title);
        phrase.setContent(m_content);
        phrase.setPersonal(1);
        if (m_kind == kAddPhrase) {
            owner.addPersonalPhrase(phrase, true);
        } else {
            m_phraseId = id;
            owner.replacePersonalPhrase(phrase, m_oldGroupId);
        }
        return vzsentences::kReplyOk;
    }
    default:
        return vzsentences::kReplyTransfer;
    }
}

void CVZMyFrequentSentenceRequest::finish(int code, const std::string& message)
{
    const auto owner = m_owner.lock();
    if (code == vzsentences::kReplyOk || !owner || !*owner) {
        return;
    }
    if (code == vzsentences::kReplyUploadFirst && m_kind == kCheckoutList) {
        (*owner)->onMyPhraseListReply(code);
    } else {
        (*owner)->reportError(m_kind, code, message);
    }
}

void CVZFrequentSentenceRequest::onResponse(int code, CVZHttpResponse response)
{
    const auto owner = m_owner.lock();
    if (owner && *owner) {
        TiXmlDocument document;
        const vzsentences::SVZApiReply reply =
            vzsentences::readApiReply(code, response.statusCode(), response.body(), document);
        if (reply.code == vzsentences::kReplyOk && !reply.hasError) {
            (*owner)->applyWebsiteList(m_websiteId, vzsentences::readWebsiteList(*document.RootElement()));
        }
        (*owner)->onCheckoutFrequentSentenceList(m_websiteId, reply.code);
    }
    delete this;
}

void CVZFrequentSentenceRequest::onCancel(int reason)
{
    if (reason == 1) {
        delete this;
    }
}

void CVZFrequentSentenceUploadRequest::onResponse(int code, CVZHttpResponse response)
{
    const auto owner = m_owner.lock();
    if (owner && *owner) {
        TiXmlDocument document;
        const vzsentences::SVZApiReply reply =
            vzsentences::readApiReply(code, response.statusCode(), response.body(), document);
        const bool accepted = reply.code == vzsentences::kReplyOk && !reply.hasError;
        (*owner)->onUploadReply(m_upload, m_kind, accepted ? document.RootElement() : nullptr);
    }
    delete this;
}

void CVZFrequentSentenceUploadRequest::onCancel(int reason)
{
    if (reason == 1) {
        delete this;
    }
}

// ---- the management ----

CVZFrequentSentenceManagement::CVZFrequentSentenceManagement()
    : m_self(std::make_shared<CVZFrequentSentenceManagement*>(this))
{
}

CVZFrequentSentenceManagement::~CVZFrequentSentenceManagement()
{
    *m_self = nullptr;
}

void CVZFrequentSentenceManagement::setModule(IVZClerkModuleContext* module)
{
    m_module = module;
    m_store.setModule(module);
}

void CVZFrequentSentenceManagement::setDatabase(sqlite3* database)
{
    m_database = database;
    m_store.setDatabase(database);
}

void CVZFrequentSentenceManagement::forgetQuestionAsked()
{
    s_questionAsked = false;
}

CVZOnlineClerkMainDialogBase* CVZFrequentSentenceManagement::dialog() const
{
    return m_module ? m_module->mainDialog() : nullptr;
}

bool CVZFrequentSentenceManagement::startPersonal(std::unique_ptr<CVZMyFrequentSentenceRequest> request,
                                                  const std::string& body)
{
    request->setUrl(m_module->frequentPhraseUrl(CVZMyFrequentSentenceRequest::actOf(request->kind())));
    if (!body.empty()) {
        request->setPostData(body);
    }
    request.release()->start(); // deletes itself after its reply
    return true;
}

void CVZFrequentSentenceManagement::checkoutMyPhraseList()
{
    if (!m_module) {
        return;
    }
    startPersonal(
        std::make_unique<CVZMyFrequentSentenceRequest>(m_self, CVZMyFrequentSentenceRequest::kCheckoutList),
        std::string());
}

int CVZFrequentSentenceManagement::addGroup(const std::string& name)
{
    if (!m_module) {
        return -1;
    }
    auto request =
        std::make_unique<CVZMyFrequentSentenceRequest>(m_self, CVZMyFrequentSentenceRequest::kAddGroup);
    request->setGroupArgs(-1, name);
    startPersonal(std::move(request), "group_name=" + urlEncode(name));
    return 0;
}

bool CVZFrequentSentenceManagement::updateGroup(int groupId, const std::string& name)
{
    if (!m_module) {
        return false;
    }
    auto request =
        std::make_unique<CVZMyFrequentSentenceRequest>(m_self, CVZMyFrequentSentenceRequest::kUpdateGroup);
    request->setGroupArgs(groupId, name);
    return startPersonal(std::move(request),
                         "group_id=" + std::to_string(groupId) + "&group_name=" + urlEncode(name));
}

bool CVZFrequentSentenceManagement::deleteGroup(int groupId)
{
    if (!m_module) {
        return false;
    }
    auto request =
        std::make_unique<CVZMyFrequentSentenceRequest>(m_self, CVZMyFrequentSentenceRequest::kDeleteGroup);
    request->setGroupArgs(groupId, std::string());
    return startPersonal(std::move(request), "group_id=" + std::to_string(groupId));
}

int CVZFrequentSentenceManagement::addPhrase(int groupId, const std::string& title,
                                             const std::string& content)
{
    if (!m_module) {
        return -1;
    }
    auto request =
        std::make_unique<CVZMyFrequentSentenceRequest>(m_self, CVZMyFrequentSentenceRequest::kAddPhrase);
    request->setPhraseArgs(groupId, groupId, -1, title, content);
    startPersonal(std::move(request), "group_id=" + std::to_string(groupId) + "&title=" + urlEncode(title) +
                                          "&content=" + urlEncode(content));
    return 0;
}

bool CVZFrequentSentenceManagement::updatePhrase(int oldGroupId, int newGroupId, int phraseId,
                                                 const std::string& title, const std::string& content)
{
    if (!m_module) {
        return false;
    }
    auto request =
        std::make_unique<CVZMyFrequentSentenceRequest>(m_self, CVZMyFrequentSentenceRequest::kUpdatePhrase);
    request->setPhraseArgs(oldGroupId, newGroupId, phraseId, title, content);
    return startPersonal(std::move(request),
                         "group_id=" + std::to_string(newGroupId) + "&phrase_id=" + std::to_string(phraseId) +
                             "&title=" + urlEncode(title) + "&content=" + urlEncode(content));
}

bool CVZFrequentSentenceManagement::deletePhrase(int groupId, int phraseId)
{
    if (!m_module) {
        return false;
    }
    auto request =
        std::make_unique<CVZMyFrequentSentenceRequest>(m_self, CVZMyFrequentSentenceRequest::kDeletePhrase);
    request->setPhraseArgs(groupId, groupId, phraseId, std::string(), std::string());
    return startPersonal(std::move(request), "phrase_id=" + std::to_string(phraseId));
}

void CVZFrequentSentenceManagement::reportError(int kind, int code, const std::string& message)
{
    if (CVZOnlineClerkMainDialogBase* window = dialog()) {
        window->onFrequentSentenceError(kind, code, message);
    }
}

void CVZFrequentSentenceManagement::checkoutFrequentSentenceList(int websiteId)
{
    if (!m_module) {
        return;
    }
    clearWebsitePhrases(websiteId);
    m_module->writeLog(0, "call checkoutFrequentSentenceList");
    auto request = std::make_unique<CVZFrequentSentenceRequest>(m_self, websiteId);
    request->setUrl(m_module->websitePhraseUrl(websiteId));
    request.release()->start(); // deletes itself after its reply
}

void CVZFrequentSentenceManagement::clearWebsitePhrases(int websiteId)
{
    const auto site = m_websiteGroups.find(websiteId);
    if (site == m_websiteGroups.end()) {
        return;
    }
    for (const TVZFrequentSentenceGroupRefer& group : site->second) {
        m_websitePhrases.erase(group->id());
    }
    site->second.clear();
}

void CVZFrequentSentenceManagement::applyWebsiteList(int websiteId, const vzsentences::SVZSentenceList& list)
{
    clearWebsitePhrases(websiteId);
    // Filed under the ids the reply carries, not under the request's site.
    for (const CVZFrequentSentenceGroup& group : list.groups) {
        m_websiteGroups[group.websiteId()].push_back(TVZFrequentSentenceGroupRefer(group));
    }
    for (const CVZFrequentSentence& phrase : list.phrases) {
        m_websitePhrases[phrase.groupId()].push_back(TVZFrequentSentenceRefer(phrase));
    }
}

void CVZFrequentSentenceManagement::onCheckoutFrequentSentenceList(int websiteId, int code)
{
    if (m_module) {
        m_module->writeLog(code, "onCheckoutFrequentSentenceList");
    }
    CVZOnlineClerkMainDialogBase* window = dialog();
    if (!window) {
        return;
    }
    if (code != vzsentences::kReplyOk && code != vzsentences::kReplyUploadFirst) {
        window->onPublicSentenceError(websiteId, code);
    }
    window->onFrequentSentencesLoaded(websiteId);
}

std::list<TVZFrequentSentenceGroupRefer> CVZFrequentSentenceManagement::websiteGroups(int websiteId) const
{
    const auto it = m_websiteGroups.find(websiteId);
    return it != m_websiteGroups.end() ? it->second : std::list<TVZFrequentSentenceGroupRefer>();
}

std::list<TVZFrequentSentenceRefer> CVZFrequentSentenceManagement::websitePhrases(int groupId) const
{
    const auto it = m_websitePhrases.find(groupId);
    return it != m_websitePhrases.end() ? it->second : std::list<TVZFrequentSentenceRefer>();
}

std::list<TVZFrequentSentenceGroupRefer> CVZFrequentSentenceManagement::personalGroups() const
{
    std::list<TVZFrequentSentenceGroupRefer> groups;
    for (const auto& entry : m_personalGroups) {
        groups.push_back(entry.second);
    }
    return groups;
}

std::list<TVZFrequentSentenceRefer> CVZFrequentSentenceManagement::personalPhrases(int groupId) const
{
    const auto it = m_personalPhrases.find(groupId);
    return it != m_personalPhrases.end() ? it->second : std::list<TVZFrequentSentenceRefer>();
}

TVZFrequentSentenceRefer CVZFrequentSentenceManagement::findPersonalPhrase(int phraseId) const
{
    for (const auto& entry : m_personalPhrases) {
        for (const TVZFrequentSentenceRefer& phrase : entry.second) {
            if (phrase->id() == phraseId) {
                return phrase;
            }
        }
    }
    return TVZFrequentSentenceRefer();
}

void CVZFrequentSentenceManagement::clear()
{
    m_websiteGroups.clear();
    m_websitePhrases.clear();
    clearPersonal();
    // The session ends: an upload under way is left to the next decision,
    // which finds no marker and starts again.
    m_uploadRunning = false;
    ++m_upload;
}

void CVZFrequentSentenceManagement::clearPersonal()
{
    m_personalGroups.clear();
    m_personalPhrases.clear();
}

void CVZFrequentSentenceManagement::addPersonalGroup(const CVZFrequentSentenceGroup& group, bool notify)
{
    m_personalGroups[group.id()] = TVZFrequentSentenceGroupRefer(group);
    if (CVZOnlineClerkMainDialogBase* window = notify ? dialog() : nullptr) {
        window->onFrequentSentenceGroupAdded(group.id(), group.name());
    }
}

void CVZFrequentSentenceManagement::replacePersonalGroup(const CVZFrequentSentenceGroup& group)
{
    m_personalGroups[group.id()] = TVZFrequentSentenceGroupRefer(group);
    if (CVZOnlineClerkMainDialogBase* window = dialog()) {
        window->onFrequentSentenceGroupModified(group.id(), group.name());
    }
}

void CVZFrequentSentenceManagement::removePersonalGroup(int groupId)
{
    m_personalGroups.erase(groupId);
    m_personalPhrases.erase(groupId);
    if (CVZOnlineClerkMainDialogBase* window = dialog()) {
        window->onFrequentSentenceGroupDeleted(groupId);
    }
}

void CVZFrequentSentenceManagement::addPersonalPhrase(const CVZFrequentSentence& phrase, bool notify)
{
    m_personalPhrases[phrase.groupId()].push_back(TVZFrequentSentenceRefer(phrase));
    if (CVZOnlineClerkMainDialogBase* window = notify ? dialog() : nullptr) {
        window->onFrequentSentenceAdded(phrase.groupId(), phrase.id(), phrase.title(), phrase.content());
    }
}

void CVZFrequentSentenceManagement::replacePersonalPhrase(const CVZFrequentSentence& phrase, int oldGroupId)
{
    if (phrase.groupId() != oldGroupId) {
        removePersonalPhrase(oldGroupId, phrase.id());
        addPersonalPhrase(phrase, true);
        return;
    }
    const auto list = m_personalPhrases.find(oldGroupId);
    if (list == m_personalPhrases.end()) {
        return;
    }
    for (TVZFrequentSentenceRefer& stored : list->second) {
        if (stored->id() == phrase.id()) {
            stored->setGroupId(phrase.groupId());
            stored->setTitle(phrase.title());
            stored->setContent(phrase.content());
            if (CVZOnlineClerkMainDialogBase* window = dialog()) {
                window->onFrequentSentenceModified(phrase.groupId(), phrase.id(), phrase.title(),
                                                   phrase.content());
            }
            return;
        }
    }
}

void CVZFrequentSentenceManagement::removePersonalPhrase(int groupId, int phraseId)
{
    const auto list = m_personalPhrases.find(groupId);
    if (list == m_personalPhrases.end()) {
        return;
    }
    for (auto it = list->second.begin(); it != list->second.end(); ++it) {
        if ((*it)->id() == phraseId) {
            list->second.erase(it);
            if (CVZOnlineClerkMainDialogBase* window = dialog()) {
                window->onFrequentSentenceDeleted(groupId, phraseId);
            }
            return;
        }
    }
}

// ---- the one-time upload ----

void CVZFrequentSentenceManagement::onMyPhraseListReply(int code)
{
    if (code == vzsentences::kReplyOk) {
        if (CVZOnlineClerkMainDialogBase* window = dialog()) {
            window->reloadFrequentSentences();
        }
    } else if (code != vzsentences::kReplyUploadFirst) {
        return;
    }
    if (m_uploadRunning || isSentenceUploadDone() != 0 || !m_store.load() || m_store.hasNoGroups()) {
        return;
    }
    if (code == vzsentences::kReplyUploadFirst) {
        uploadGroups(m_store.buildGroupUploadXml());
        return;
    }
    if (!s_questionAsked) {
        s_questionAsked = true;
        if (CVZOnlineClerkMainDialogBase* window = dialog()) {
            window->askSynchronizeSentences();
        }
    }
}

int CVZFrequentSentenceManagement::isSentenceUploadDone()
{
    if (!m_module || !m_database) {
        return -1;
    }
    if (!CVZFrequentSentenceStore::tableExists(m_database, kDoneTable)) {
        return sqlite3_exec(m_database, kCreateDoneTable, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : -2;
    }
    sqlite3_stmt* statement = nullptr;
    int result =
        sqlite3_prepare_v2(m_database, "SELECT * FROM SentenceUpdate LIMIT 1", -1, &statement, nullptr);
    if (result == SQLITE_OK) {
        result = sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    if (result == SQLITE_ROW) {
        return 1;
    }
    if (result == SQLITE_DONE) {
        return 0;
    }
    m_module->writeLog(result, "check SentenceUpdate table false! Error Msg:" + sqliteError(m_database));
    return -4;
}

int CVZFrequentSentenceManagement::markSentenceUploadDone()
{
    if (!m_module || !m_database) {
        return -1;
    }
    if (!CVZFrequentSentenceStore::tableExists(m_database, kDoneTable)) {
        return -2;
    }
    const int result =
        sqlite3_exec(m_database, "INSERT INTO SentenceUpdate(isUpdate) VALUES(1)", nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        m_module->writeLog(result, "insert SentenceUpdate table false! Error Msg:" + sqliteError(m_database));
        return -3;
    }
    return 0;
}

int CVZFrequentSentenceManagement::synchronizeSentences()
{
    if (m_uploadRunning || isSentenceUploadDone() != 0 || !m_store.load() || m_store.hasNoGroups()) {
        return -1;
    }
    return uploadGroups(m_store.buildGroupUploadXml());
}

int CVZFrequentSentenceManagement::uploadGroups(const std::string& document)
{
    if (document.empty() || !m_module || m_uploadRunning) {
        return -1;
    }
    m_uploadRunning = true;
    ++m_upload;
    m_pendingBatches = 0;
    m_groupsAnswered = false;
    m_uploadFailed = false;
    return startUpload(CVZFrequentSentenceUploadRequest::kGroups, "sync_group", "group_data=", document);
}

int CVZFrequentSentenceManagement::uploadPhrases(const std::string& document)
{
    if (document.empty() || !m_module || !m_uploadRunning) {
        return -1;
    }
    ++m_pendingBatches; // before the start: a start that fails answers at once
    return startUpload(CVZFrequentSentenceUploadRequest::kPhrases, "sync_phrase", "phrase_data=", document);
}

int CVZFrequentSentenceManagement::startUpload(int kind, const char* act, const char* field,
                                               const std::string& document)
{
    auto request = std::make_unique<CVZFrequentSentenceUploadRequest>(kind, m_self, m_upload);
    request->setUrl(m_module->frequentPhraseUrl(act));
    request->setPostData(field + urlEncode(document));
    request.release()->start(); // deletes itself after its reply
    return 0;
}

void CVZFrequentSentenceManagement::onUploadReply(int upload, int kind, const TiXmlElement* data)
{
    if (!m_uploadRunning || upload != m_upload) {
        return; // an attempt that was given up
    }
    if (kind == CVZFrequentSentenceUploadRequest::kGroups) {
        m_groupsAnswered = true;
        if (!data) {
            endUpload(false);
            return;
        }
        onGroupsUploaded(vzsentences::readGroupResults(*data));
    } else {
        --m_pendingBatches;
        if (data) {
            onPhrasesUploaded(vzsentences::readPhraseResults(*data));
        } else {
            m_uploadFailed = true;
        }
    }
    if (m_uploadRunning && m_groupsAnswered && m_pendingBatches == 0) {
        endUpload(!m_uploadFailed);
    }
}

void CVZFrequentSentenceManagement::endUpload(bool accepted)
{
    m_uploadRunning = false;
    if (accepted) {
        markSentenceUploadDone();
    } else if (m_module) {
        m_module->writeLog(0, "upload of the local sentences failed; it is offered again");
    }
}

void CVZFrequentSentenceManagement::onGroupsUploaded(
    const std::map<int, vzsentences::SVZGroupResult>& results)
{
    for (const auto& entry : results) {
        const vzsentences::SVZGroupResult& result = entry.second;
        if (result.result != 1) {
            continue;
        }
        CVZFrequentSentenceGroup local = m_store.group(result.localGid);
        if (local.id() == -1) {
            continue;
        }
        bool known = false;
        for (const auto& held : m_personalGroups) {
            known = known || held.second->name() == local.name();
        }
        if (known) {
            continue;
        }
        local.setId(result.serverGroupId);
        addPersonalGroup(local, true);
    }
    uploadLocalPhrases(results);
}

void CVZFrequentSentenceManagement::uploadLocalPhrases(
    const std::map<int, vzsentences::SVZGroupResult>& results)
{
    std::list<SVZSentenceUploadItem> batch;
    for (const auto& entry : results) {
        const vzsentences::SVZGroupResult& result = entry.second;
        if (result.result != 1) {
            continue;
        }
        for (const TVZFrequentSentenceRefer& phrase : m_store.phrasesOf(result.localGid)) {
            if (batch.size() == size_t(kBatchSize)) {
                uploadPhrases(CVZFrequentSentenceStore::buildPhraseUploadXml(batch));
                batch.clear();
            }
            batch.push_back({phrase->id(), result.serverGroupId, phrase->title(), phrase->content()});
        }
    }
    uploadPhrases(CVZFrequentSentenceStore::buildPhraseUploadXml(batch));
}

void CVZFrequentSentenceManagement::onPhrasesUploaded(
    const std::map<int, vzsentences::SVZPhraseResult>& results)
{
    for (const auto& entry : results) {
        const vzsentences::SVZPhraseResult& result = entry.second;
        if (result.result != 1) {
            continue;
        }
        CVZFrequentSentence local = m_store.phrase(result.localPid);
        if (local.id() == -1) {
            continue;
        }
        local.setId(result.serverPhraseId);
        local.setGroupId(result.serverGroupId);
        addPersonalPhrase(local, true);
    }
}
