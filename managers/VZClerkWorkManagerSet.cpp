#include "VZClerkWorkManagerSet.h"

CVZClerkWorkManagers::CVZClerkWorkManagers(IVZClerkModuleContext* module) : m_module(module)
{
    m_chatting.setModule(module);
    m_ui.setCurrentChatTest([this](const SVZContactKey& key) { return m_chatting.isCurrentChat(key); });
    m_chatting.setVisitorLookup([this](const SVZContactKey& key) { return findVisitor(key); });
    m_queue.setModule(module);
    m_queue.setStarter([this](int kind, int websiteId) { return startQueued(kind, websiteId); });
    m_groups.setModule(module);
    m_groups.setManagers(this);
    m_clerks.setModule(module);
    m_clerks.setManagers(this);
    m_websites.setModule(module);
    m_websites.setManagers(this);
    m_products.setModule(module);
    m_blockList.setModule(module);
    m_blockList.setCurrentChatTest(
        [this](const SVZContactKey& key) { return m_chatting.isCurrentChat(key); });
    m_visitors.setModule(module);
    m_visitors.setManagers(this);
    const TVZQueueReport report = [this](int websiteId, int kind, int code) {
        m_queue.onResult(websiteId, kind, code);
    };
    m_fileGroups.setModule(module);
    m_fileGroups.setQueueReport(report);
    m_files.setModule(module);
    m_files.setQueueReport(report);
    m_records.setModule(module);
    m_records.setVisitorLookup([this](const SVZContactKey& key) { return m_visitors.findVisitor(key); });
    m_records.setClerkLookup([this](const SVZContactKey& key) { return m_clerks.findClerk(key); });
    m_records.setCurrentChatTest([this](const SVZContactKey& key) { return m_chatting.isCurrentChat(key); });
    m_records.setQueueReport(report);
    m_sentences.setModule(module);
    m_websites.setFrequentSentences(&m_sentences);
    if (module) {
        setMainDialog(module->mainDialog());
    }
}

CVZClerkWorkManagers::~CVZClerkWorkManagers()
{
    // The module is going: replies still on their way only free their entity.
    m_chatting.setModule(nullptr);
    m_queue.setModule(nullptr);
    m_records.setModule(nullptr);
}

bool CVZClerkWorkManagers::startQueued(int kind, int websiteId)
{
    switch (kind) {
    case CVZClerkRpcDataQueue::KindInviteConfig:
        return m_websites.checkoutInviteWdCfg(websiteId);
    case CVZClerkRpcDataQueue::KindClerkGroups:
        return m_groups.checkoutClerkGroupList(websiteId);
    case CVZClerkRpcDataQueue::KindOnlineVisitors:
        return m_visitors.checkoutVisitorList(websiteId);
    case CVZClerkRpcDataQueue::KindFileGroups:
        return m_fileGroups.checkoutFrequentFileGroupList(websiteId);
    case CVZClerkRpcDataQueue::KindFiles:
        return m_files.checkoutFrequentFileList(websiteId);
    case CVZClerkRpcDataQueue::KindChatTypes:
        return m_records.checkoutChatTypeList(websiteId);
    default:
        return false;
    }
}

std::vector<TVZVisitorRefer> CVZClerkWorkManagers::visitorsOfWebsite(int websiteId)
{
    std::vector<TVZVisitorRefer> found;
    for (const auto& entry : m_visitors.visitorsOfWebsite(websiteId)) {
        found.push_back(entry.second);
    }
    return found;
}

void CVZClerkWorkManagers::onVisitorSignedIn(const SVZContactKey& visitor)
{
    if (m_module) {
        m_module->onVisitorSignedIn(m_visitors.findVisitor(visitor));
    }
}

int CVZClerkWorkManagers::countChatsTransferredTo(const SVZContactKey& own)
{
    return m_transferred.countForClerk(own);
}

void CVZClerkWorkManagers::closeChatsTransferredTo(const SVZContactKey& own)
{
    if (!m_module) {
        return;
    }
    for (const SVZContactKey& visitor : m_transferred.visitorsOf(own)) {
        m_module->closeVisitorDialog(visitor);
    }
}

void CVZClerkWorkManagers::startSession(sqlite3* localDatabase)
{
    m_blockList.setDatabase(localDatabase);
    m_blockList.load();
    m_sentences.setDatabase(localDatabase);
    m_websites.start();
    // Records an earlier session could not upload go up now.
    m_records.setDatabase(localDatabase);
    m_records.uploadStoredRecords();
}

void CVZClerkWorkManagers::stopSession()
{
    m_visitors.removeAllVisitors();
    m_clerks.setAllClerksOffline();
    m_transferred.clear();
    m_sentences.clear();
}

void CVZClerkWorkManagers::clear()
{
    m_chatting.clear();
    m_visitors.clear();
    m_transferred.clear();
    m_clerks.clear();
    m_groups.clear();
    m_websites.clear();
    m_products.clear();
    m_fileGroups.clear();
    m_files.clear();
    m_records.clear();
    m_sentences.clear();
    m_queue.clear();
    // Logout closes the per-user database after a clear: a late reply or a
    // block must not reach the closed connection.
    m_sentences.setDatabase(nullptr);
    m_blockList.setDatabase(nullptr);
}

void CVZClerkWorkManagers::setMainDialog(CVZOnlineClerkMainDialogBase* dialog)
{
    m_ui.setMainDialog(dialog);
    m_chatting.setMainDialog(dialog);
}
