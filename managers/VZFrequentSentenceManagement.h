#pragma once
// The clerk's frequent sentences in memory, kept in step with the service's
// web API: the personal groups and sentences ("userFrequentPhrase", signed
// URLs; list, add, change, move and delete) and the read-only sentences of
// each web site ("getFrequentPhrase"). Every outcome reaches the main window
// through CVZOnlineClerkMainDialogBase; the panel reads the lists back.
//
// It also runs the one-time upload of the sentences kept in the per-user
// database (CVZFrequentSentenceStore): after the first personal list, on the
// service's request (1502) at once, otherwise after the clerk's consent
// (synchronizeSentences). The groups go first; the sentences of the groups
// the service accepted follow in batches of at most 100. The marker that the
// upload is done (table SentenceUpdate) is written only once the service has
// accepted the groups and every batch; an attempt that failed is made again
// at the next decision.
//
// Lifetimes: each request is created with new, started at once, never
// cancelled, and deletes itself after its reply. A reply that arrives after
// the management is gone is dropped. The module context and the database are
// not owned. GUI thread only.

#include "VZClerkModuleContext.h"
#include "VZFrequentSentence.h"
#include "VZFrequentSentenceReplies.h"
#include "VZFrequentSentenceStore.h"
#include "VZFrequentSentences.h"
#include "VZHttpAPIClient.h"

#include <sqlite3.h>

#include <list>
#include <map>
#include <memory>
#include <string>

class CVZFrequentSentenceManagement;

// What a request knows of its owner: null once the owner is gone.
using TVZSentenceOwner = std::weak_ptr<CVZFrequentSentenceManagement*>;

// A personal request (kinds 1 to 7, the "act" of the URL).
class CVZMyFrequentSentenceRequest : public CVZHttpAPIRequest
{
public:
    enum EVZKind
    {
        kCheckoutList = 1,
        kAddGroup = 2,
        kUpdateGroup = 3,
        kDeleteGroup = 4,
        kAddPhrase = 5,
        kUpdatePhrase = 6,
        kDeletePhrase = 7,
    };
    // The act of a kind; null outside 1 to 7.
    static const char* actOf(int kind);

    CVZMyFrequentSentenceRequest(TVZSentenceOwner owner, int kind) : m_owner(std::move(owner)), m_kind(kind)
    {
        setBodyBound(vzhttp::kWebApiReplyBound);
    }
    int kind() const { return m_kind; }
    void setGroupArgs(int groupId, std::string name);
    void setPhraseArgs(int oldGroupId, int groupId, int phraseId, std::string title, std::string content);

    void onResponse(int code, CVZHttpResponse response) override;
    void onCancel(int reason) override;

private:
    // Applies a reply without errorInfo; its code (2 for an unknown kind).
    int apply(CVZFrequentSentenceManagement& owner, const TiXmlElement& data);
    void finish(int code, const std::string& message);

    TVZSentenceOwner m_owner;
    int m_kind;
    int m_groupId = -1;
    int m_phraseId = -1;
    int m_oldGroupId = -1;
    std::string m_groupName;
    std::string m_title;
    std::string m_content;
};

// The sentences of one web site.
class CVZFrequentSentenceRequest : public CVZHttpAPIRequest
{
public:
    CVZFrequentSentenceRequest(TVZSentenceOwner owner, int websiteId)
        : m_owner(std::move(owner)), m_websiteId(websiteId)
    {
        setBodyBound(vzhttp::kWebApiReplyBound);
    }
    void onResponse(int code, CVZHttpResponse response) override;
    void onCancel(int reason) override;

private:
    TVZSentenceOwner m_owner;
    int m_websiteId;
};

// One request of the one-time upload: kind 1 the groups, 2 a sentence batch.
class CVZFrequentSentenceUploadRequest : public CVZHttpAPIRequest
{
public:
    enum EVZKind
    {
        kGroups = 1,
        kPhrases = 2,
    };
    CVZFrequentSentenceUploadRequest(int kind, TVZSentenceOwner owner, int upload)
        : m_kind(kind), m_owner(std::move(owner)), m_upload(upload)
    {
        setBodyBound(vzhttp::kWebApiReplyBound);
    }
    void onResponse(int code, CVZHttpResponse response) override;
    void onCancel(int reason) override;

private:
    int m_kind;
    TVZSentenceOwner m_owner;
    int m_upload; // the attempt it belongs to
};

class CVZFrequentSentenceManagement : public IVZFrequentSentences
{
public:
    static constexpr int kBatchSize = 100;

    CVZFrequentSentenceManagement();
    ~CVZFrequentSentenceManagement();
    CVZFrequentSentenceManagement(const CVZFrequentSentenceManagement&) = delete;
    CVZFrequentSentenceManagement& operator=(const CVZFrequentSentenceManagement&) = delete;

    void setModule(IVZClerkModuleContext* module);
    // What a request of this management holds of it.
    TVZSentenceOwner requestOwner() const { return m_self; }
    // At every sign-in: the per-user database for the one-time upload.
    void setDatabase(sqlite3* database);
    CVZFrequentSentenceStore& store() { return m_store; }

    // ---- personal sentences; true (or 0) when a request was started ----
    void checkoutMyPhraseList() override;
    int addGroup(const std::string& name);
    bool updateGroup(int groupId, const std::string& name);
    bool deleteGroup(int groupId);
    int addPhrase(int groupId, const std::string& title, const std::string& content);
    bool updatePhrase(int oldGroupId, int newGroupId, int phraseId, const std::string& title,
                      const std::string& content);
    bool deletePhrase(int groupId, int phraseId);

    // ---- web-site sentences ----
    void checkoutFrequentSentenceList(int websiteId) override;

    // ---- the lists for the panel: copies sharing the stored records ----
    std::list<TVZFrequentSentenceGroupRefer> websiteGroups(int websiteId) const;
    std::list<TVZFrequentSentenceRefer> websitePhrases(int groupId) const;
    std::list<TVZFrequentSentenceGroupRefer> personalGroups() const; // ascending group id
    std::list<TVZFrequentSentenceRefer> personalPhrases(int groupId) const;
    // A personal sentence by id over all groups; an empty record (id -1) when absent.
    TVZFrequentSentenceRefer findPersonalPhrase(int phraseId) const;

    // Empties the four maps; the database stays. clearPersonal only the personal two.
    void clear();
    void clearPersonal();

    // ---- the one-time upload ----
    // After a personal list reply (0) or its 1502.
    void onMyPhraseListReply(int code);
    // 1 done, 0 not yet (the table is created when missing); -1 without
    // module or database, -2 the table cannot be made, -4 it cannot be read.
    int isSentenceUploadDone();
    // 0 written; -1 without module or database, -2 no table, -3 not written.
    int markSentenceUploadDone();
    // The clerk consented: the groups go up, the rest follows on the replies.
    // 0 started; -1 nothing to upload or an upload already runs.
    int synchronizeSentences();
    // -1 for an empty document (nothing sent); else 0.
    int uploadGroups(const std::string& document);
    int uploadPhrases(const std::string& document);
    void onGroupsUploaded(const std::map<int, vzsentences::SVZGroupResult>& results);
    void uploadLocalPhrases(const std::map<int, vzsentences::SVZGroupResult>& results);
    void onPhrasesUploaded(const std::map<int, vzsentences::SVZPhraseResult>& results);
    bool uploadRunning() const { return m_uploadRunning; }
    // The question to upload is asked once per run of the program; tests of
    // one process forget it between cases.
    static void forgetQuestionAsked();

private:
    friend class CVZMyFrequentSentenceRequest;
    friend class CVZFrequentSentenceRequest;
    friend class CVZFrequentSentenceUploadRequest;

    bool startPersonal(std::unique_ptr<CVZMyFrequentSentenceRequest> request, const std::string& body);
    CVZOnlineClerkMainDialogBase* dialog() const;
    void reportError(int kind, int code, const std::string& message);
    void onCheckoutFrequentSentenceList(int websiteId, int code);
    void applyWebsiteList(int websiteId, const vzsentences::SVZSentenceList& list);
    void clearWebsitePhrases(int websiteId);

    void addPersonalGroup(const CVZFrequentSentenceGroup& group, bool notify);
    void replacePersonalGroup(const CVZFrequentSentenceGroup& group);
    void removePersonalGroup(int groupId);
    void addPersonalPhrase(const CVZFrequentSentence& phrase, bool notify);
    void replacePersonalPhrase(const CVZFrequentSentence& phrase, int oldGroupId);
    void removePersonalPhrase(int groupId, int phraseId);

    // An upload reply: null results when the service did not accept it.
    void onUploadReply(int upload, int kind, const TiXmlElement* data);
    void endUpload(bool accepted);
    int startUpload(int kind, const char* act, const char* field, const std::string& document);

    IVZClerkModuleContext* m_module = nullptr;                               // not owned
    std::map<int, std::list<TVZFrequentSentenceGroupRefer>> m_websiteGroups; // by web site
    std::map<int, std::list<TVZFrequentSentenceRefer>> m_websitePhrases;     // by group
    std::map<int, TVZFrequentSentenceGroupRefer> m_personalGroups;           // by group
    std::map<int, std::list<TVZFrequentSentenceRefer>> m_personalPhrases;    // by group
    sqlite3* m_database = nullptr;                                           // not owned
    CVZFrequentSentenceStore m_store;
    std::shared_ptr<CVZFrequentSentenceManagement*> m_self;

    // The upload attempt under way: its number (a reply of an older attempt
    // is dropped), the sentence batches still unanswered, and whether every
    // reply so far was accepted.
    bool m_uploadRunning = false;
    int m_upload = 0;
    int m_pendingBatches = 0;
    bool m_groupsAnswered = false;
    bool m_uploadFailed = false;
};
