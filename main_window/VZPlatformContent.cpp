#include "VZPlatformContent.h"

#include "VZChatPanel.h"
#include "VZClerkStates.h"
#include "VZConsultInformationWidget.h"
#include "VZDataModule.h"
#include "VZEmotionWidget.h"
#include "VZFilterBar.h"
#include "VZFrequentPanel.h"
#include "VZFriendContent.h"
#include "VZOnlineClerkMainWindow.h"
#include "VZServiceRequests.h"
#include "VZSkinObject.h"
#include "VZSplitter.h"
#include "VZTableWidgetContent.h"
#include "VZVisitorPageRecord.h"
#include "VZWorkAreaPanelFactory.h"

#include <QAction>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

const char* const kOnlineIcon = ":/Skins/status_online.png";
const char* const kAwayIcon = ":/Skins/status_leave.png";
const char* const kBusyIcon = ":/Skins/status_busy.png";
constexpr int kSettingsSkinId = 167;
// The horizontal splitter's child that takes the spare width.
constexpr int kChatPlaceIndex = 1;
constexpr int kFrequentPlaceIndex = 2;

} // namespace

CVZPlatformContent::CVZPlatformContent(QWidget* parent)
    : QWidget(parent), m_store(CVZDataModule::instance()), m_skin(CVZSkinObject::instance())
{
    setObjectName("workArea");
    m_verticalSplitter = new CVZSplitter(Qt::Vertical, this);
    m_horizontalSplitter = new CVZSplitter(Qt::Horizontal, nullptr);
    m_emotionWidget = new CVZEmotionWidget(nullptr);
    m_filterBar = createFilterBar(nullptr);
    m_visitorTable = createVisitorTableFrame(m_verticalSplitter);
    m_verticalSplitter->addWidget(m_visitorTable);
    m_verticalSplitter->addWidget(m_horizontalSplitter);

    IVZWorkAreaPanelFactory* factory = workAreaPanelFactory();
    m_chatPanel = factory != nullptr ? factory->createChatPanel() : nullptr;
    m_frequentPanel = factory != nullptr ? factory->createFrequentPanel() : nullptr;

    m_friendContent = new CVZFriendContent;
    m_horizontalSplitter->addWidget(m_friendContent);
    m_chatStack = new QStackedWidget;
    m_chatStack->setObjectName("chatStack");
    m_chatStack->setMinimumWidth(kChatStackMinimumWidth);
    // Without a chat panel the stack shows a plain area of the background.
    m_chatStack->addWidget(m_chatPanel != nullptr ? m_chatPanel->widget() : new QWidget);
    m_horizontalSplitter->addWidget(m_chatStack);
    // Without a frequent panel the chat takes its place and the extra width.
    if (m_frequentPanel != nullptr)
        m_horizontalSplitter->addWidget(m_frequentPanel->widget());

    buildStatusMenu();

    for (CVZSplitter* splitter : {m_verticalSplitter, m_horizontalSplitter}) {
        splitter->setHandleWidth(kSplitterHandleWidth);
        splitter->setChildrenCollapsible(false);
    }
    m_horizontalSplitter->setStretchFactor(m_frequentPanel != nullptr ? kFrequentPlaceIndex : kChatPlaceIndex,
                                           1);

    m_visitorTable->setWorkArea(this);
    m_friendContent->setWorkArea(this);
    if (m_chatPanel != nullptr)
        m_chatPanel->setWorkArea(this);
    if (m_frequentPanel != nullptr)
        m_frequentPanel->setWorkArea(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kTopMargin, 0, 0);
    layout->setSpacing(kSpacing);
    layout->addWidget(m_filterBar);
    layout->addWidget(m_verticalSplitter);

    connectPanels();
}

CVZPlatformContent::~CVZPlatformContent()
{
    delete m_emotionWidget;
}

void CVZPlatformContent::buildStatusMenu()
{
    m_statusMenu = new QMenu(this);
    m_onlineAction = m_statusMenu->addAction(QIcon(kOnlineIcon), tr("在线"));
    m_awayAction = m_statusMenu->addAction(QIcon(kAwayIcon), tr("离开"));
    m_busyAction = m_statusMenu->addAction(QIcon(kBusyIcon), tr("忙碌"));
    for (QAction* state : {m_onlineAction, m_awayAction, m_busyAction})
        state->setCheckable(true);
    m_statusMenu->addSeparator();
    m_settingsAction = m_statusMenu->addAction(QIcon(m_skin->pixmap(kSettingsSkinId)), tr("系统设置"));
    connect(m_onlineAction, &QAction::triggered, this, &CVZPlatformContent::onMenuOnlineItemClick);
    connect(m_awayAction, &QAction::triggered, this, &CVZPlatformContent::onMenuLeaveItemClick);
    connect(m_busyAction, &QAction::triggered, this, &CVZPlatformContent::onMenuBusyItemClick);
    connect(m_settingsAction, &QAction::triggered, this, &CVZPlatformContent::onMenuSettingItemClick);
}

void CVZPlatformContent::connectPanels()
{
    QWidget* chat = m_chatPanel != nullptr ? m_chatPanel->widget() : nullptr;
    QWidget* frequent = m_frequentPanel != nullptr ? m_frequentPanel->widget() : nullptr;
    if (chat != nullptr && frequent != nullptr) {
        connect(frequent, SIGNAL(onSentenceClick(QString)), chat, SLOT(onSentenceClick(QString)));
        connect(frequent, SIGNAL(onFrequentFileClick(TVZFrequentFileRefer)), chat,
                SLOT(onFrequentFileClick(TVZFrequentFileRefer)));
        connect(frequent, SIGNAL(onFrequentFileDownClick(TVZFrequentFileRefer)), chat,
                SLOT(onFrequentFileDownClick(TVZFrequentFileRefer)));
        connect(chat, SIGNAL(onHistoryClicked(bool, QString)), frequent,
                SLOT(onHistoryClicked(bool, QString)));
    }
    connect(m_filterBar, &CVZFilterBar::webSiteItemActive, m_visitorTable,
            &CVZTableWidgetContent::webSiteFilter);
    connect(m_filterBar, &CVZFilterBar::webSiteItemActive, this, &CVZPlatformContent::onChangeWebsiteEvent);
    if (chat != nullptr)
        connect(m_emotionWidget, SIGNAL(onEmotionClicked(QString)), chat, SLOT(onSelectFaceEvent(QString)));
    connect(m_visitorTable, &CVZTableWidgetContent::addUnReadVisitor, this,
            [this](TVZVisitorRefer visitor, int32_t) { onAddVisitorToTalkingListEvent(std::move(visitor)); });
    connect(m_filterBar, &CVZFilterBar::clerkStatusChange, this, &CVZPlatformContent::clerkStatusUpdate);
    connect(m_friendContent, &CVZFriendContent::onDoubleTalkingClicked, this,
            &CVZPlatformContent::onDoubleTalkingWindowEvent);
    connect(m_friendContent, &CVZFriendContent::talkingItemClose, this,
            &CVZPlatformContent::onTalkingItemClose);
}

IVZOnlineClerkMainDialogHandler* CVZPlatformContent::handlerOwner() const
{
    return m_mainWindow != nullptr ? m_mainWindow->mainHandler() : nullptr;
}

// ---- the store ----

int CVZPlatformContent::addVisitor(TVZVisitorRefer visitor)
{
    if (m_store == nullptr)
        return -1;
    const int result = m_store->addVisitor(std::move(visitor));
    refreshCounts(m_selectedWebsite);
    return result;
}

int CVZPlatformContent::deleteVisitor(TVZVisitorRefer visitor)
{
    if (m_store == nullptr)
        return -1;
    const int result = m_store->deleteVisitor(std::move(visitor));
    refreshCounts(m_selectedWebsite);
    return result;
}

int CVZPlatformContent::updateVisitor(TVZVisitorRefer visitor)
{
    if (m_store == nullptr)
        return -1;
    const int result = m_store->updateVisitor(std::move(visitor));
    refreshCounts(m_selectedWebsite);
    return result;
}

int CVZPlatformContent::addClerk(TVZClerkRefer clerk)
{
    return m_store != nullptr ? m_store->addClerk(std::move(clerk)) : -1;
}

int CVZPlatformContent::deleteClerk(TVZClerkRefer clerk)
{
    return m_store != nullptr ? m_store->deleteClerk(std::move(clerk)) : -1;
}

int CVZPlatformContent::updateClerk(TVZClerkRefer clerk)
{
    return m_store != nullptr ? m_store->updateClerk(std::move(clerk)) : -1;
}

int CVZPlatformContent::updateClerkStatus(TVZClerkRefer clerk, int32_t previousStatus)
{
    return m_store != nullptr ? m_store->updateClerkStatus(std::move(clerk), previousStatus) : -1;
}

int CVZPlatformContent::addClerkGroup(TVZClerkGroupRefer group)
{
    return m_store != nullptr ? m_store->addClerkGroup(std::move(group)) : -1;
}

int CVZPlatformContent::deleteClerkGroup(TVZClerkGroupRefer group)
{
    return m_store != nullptr ? m_store->deleteClerkGroup(std::move(group)) : -1;
}

int CVZPlatformContent::updateClerkGroup(TVZClerkGroupRefer group)
{
    return m_store != nullptr ? m_store->updateClerkGroup(std::move(group)) : -1;
}

// The web-site operations answer -1 whatever the store and the bar did.

int CVZPlatformContent::addWebsite(TVZWebsiteRefer website)
{
    if (m_store != nullptr)
        m_store->addWebsite(website);
    if (m_filterBar != nullptr)
        m_filterBar->addWebsiteRow(std::move(website));
    return -1;
}

int CVZPlatformContent::deleteWebsite(TVZWebsiteRefer website)
{
    if (m_store != nullptr)
        m_store->deleteWebsite(website);
    if (m_filterBar != nullptr)
        m_filterBar->removeWebsiteRow(std::move(website));
    return -1;
}

int CVZPlatformContent::updateWebsite(TVZWebsiteRefer website)
{
    if (m_store != nullptr)
        m_store->updateWebsite(website);
    // The entry goes and is not added again.
    if (m_filterBar != nullptr)
        m_filterBar->removeWebsiteRow(std::move(website));
    return -1;
}

int CVZPlatformContent::clearWebsiteFilter()
{
    if (m_filterBar == nullptr)
        return -1;
    m_filterBar->clearWebsites();
    return 0;
}

int CVZPlatformContent::clearAllData()
{
    if (m_store == nullptr)
        return 1;
    m_store->clear();
    if (m_filterBar != nullptr)
        m_filterBar->clearWebsites();
    return 0;
}

void CVZPlatformContent::setClerkHeadInfo(const QString& headImagePath, int32_t state,
                                          const QString& nickName)
{
    if (m_filterBar != nullptr)
        m_filterBar->setClerkHeadInfo(headImagePath, state, nickName);
    m_shownState = state;
    markShownState();
}

void CVZPlatformContent::markShownState()
{
    // The menu marks the state the core reports (none while offline), not
    // the one just picked: that one is marked once the core confirms it.
    const std::pair<QAction*, int> entries[] = {
        {m_onlineAction, ClerkOnline}, {m_awayAction, ClerkAway}, {m_busyAction, ClerkBusy}};
    for (const auto& [action, state] : entries) {
        action->setChecked(state == m_shownState);
        QFont font = action->font();
        font.setBold(state == m_shownState);
        action->setFont(font);
    }
}

void CVZPlatformContent::refreshCounts(int websiteId)
{
    if (m_store == nullptr || m_filterBar == nullptr)
        return;
    int visitors = 0;
    int talking = 0;
    int invited = 0;
    if (websiteId == CVZFilterBar::kAllWebsitesId) {
        visitors = m_store->visitorCount();
        m_store->countAll(talking, invited);
    } else {
        m_store->countForWebsite(websiteId, visitors, talking, invited);
    }
    m_filterBar->setVisitorCount(visitors);
    m_filterBar->setTalkingCount(talking);
    m_filterBar->setInvitedCount(invited);
}

void CVZPlatformContent::onChangeWebsiteEvent(int websiteId)
{
    if (websiteId == m_selectedWebsite)
        return;
    m_selectedWebsite = websiteId;
    refreshCounts(websiteId);
}

// ---- the conversation panel ----

int CVZPlatformContent::addUnreadMsgVisitor(TVZVisitorRefer visitor, int32_t count)
{
    return m_friendContent != nullptr ? m_friendContent->onAddUnreadMsgVisitor(std::move(visitor), count)
                                      : -1;
}

int CVZPlatformContent::deleteUnreadMsgVisitor(TVZVisitorRefer visitor)
{
    return m_friendContent != nullptr ? m_friendContent->onDeleteUnreadMsgVisitor(std::move(visitor)) : -1;
}

int CVZPlatformContent::updateUnreadMsgVisitor(TVZVisitorRefer visitor, int32_t count)
{
    return m_friendContent != nullptr ? m_friendContent->onUpdateUnreadMsgVisitor(std::move(visitor), count)
                                      : -1;
}

int CVZPlatformContent::addUnreadMsgClerk(TVZClerkRefer clerk, int32_t count)
{
    return m_friendContent != nullptr ? m_friendContent->onAddUnreadMsgClerk(std::move(clerk), count) : -1;
}

int CVZPlatformContent::deleteUnreadMsgClerk(TVZClerkRefer clerk)
{
    return m_friendContent != nullptr ? m_friendContent->onDeleteUnreadMsgClerk(std::move(clerk)) : -1;
}

int CVZPlatformContent::updateUnreadMsgClerk(TVZClerkRefer clerk, int32_t count)
{
    return m_friendContent != nullptr ? m_friendContent->onUpdateUnreadMsgClerk(std::move(clerk), count) : -1;
}

int CVZPlatformContent::addTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status)
{
    return m_friendContent != nullptr ? m_friendContent->onAddTalkingVisitor(std::move(visitor), status) : 1;
}

int CVZPlatformContent::updateTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status)
{
    return m_friendContent != nullptr ? m_friendContent->onUpdateTalkingVisitor(std::move(visitor), status)
                                      : 1;
}

int CVZPlatformContent::deleteTalkingVisitor(TVZVisitorRefer visitor)
{
    if (m_chatPanel != nullptr)
        m_chatPanel->forgetConversation(visitor->key());
    return m_friendContent != nullptr ? m_friendContent->onDeleteTalkingVisitor(std::move(visitor)) : 1;
}

int CVZPlatformContent::deleteTalkingVisitorByKey(const SVZContactKey& key)
{
    if (m_chatPanel != nullptr)
        m_chatPanel->forgetConversation(key);
    return m_friendContent != nullptr ? m_friendContent->onDeleteTalkingVisitor(key) : 1;
}

// ---- the chat and frequent panels ----

int CVZPlatformContent::openChat(TVZContactRefer contact, const std::list<TVZChattingMsgRefer>& queued)
{
    if (m_chatPanel == nullptr)
        return -1;
    const int result = m_chatPanel->openChat(contact, queued);
    if (m_frequentPanel != nullptr)
        m_frequentPanel->setChatContact(std::move(contact));
    return result;
}

int CVZPlatformContent::disableChat(TVZContactRefer contact, int32_t value)
{
    return m_chatPanel != nullptr ? m_chatPanel->disableChat(std::move(contact), value) : -1;
}

int CVZPlatformContent::showChatRecord(TVZContactRefer sender, TVZChattingMsgRefer record)
{
    return m_chatPanel != nullptr ? m_chatPanel->showChatRecord(std::move(sender), std::move(record)) : -1;
}

void CVZPlatformContent::setVisitorCard(int32_t value, TVZVisitorRefer visitor)
{
    if (m_chatPanel != nullptr)
        m_chatPanel->setVisitorCard(value, std::move(visitor));
}

void CVZPlatformContent::onPictureUploaded(int32_t status, const QString& pictureUrl,
                                           const QString& localPath, TVZContactRefer contact)
{
    if (m_chatPanel != nullptr)
        m_chatPanel->onPictureUploaded(status, pictureUrl, localPath, std::move(contact));
}

int CVZPlatformContent::showChatNotice(int32_t kind, int32_t id, int32_t noticeType, const QString& text,
                                       const QString& extraText)
{
    return m_chatPanel != nullptr ? m_chatPanel->showChatNotice(kind, id, noticeType, text, extraText) : -1;
}

int CVZPlatformContent::showTipInfo(int32_t type, int32_t time, const QString& format,
                                    const QStringList& texts)
{
    return m_chatPanel != nullptr ? m_chatPanel->showTipInfo(type, time, format, texts) : -1;
}

int CVZPlatformContent::switchChatVisitor(const TVZContactRefer& contact)
{
    if (contact->key().kind == CVZContact::KindNone)
        return 1;
    if (m_chatPanel != nullptr)
        m_chatPanel->switchChatVisitor(contact->key());
    if (m_friendContent != nullptr)
        m_friendContent->selectTalkingVisitor(contact->key());
    if (m_frequentPanel != nullptr) {
        m_frequentPanel->setChatContact(contact);
        m_frequentPanel->loadAccessTrackVisitor(TVZVisitorRefer(contact));
    }
    return 0;
}

int CVZPlatformContent::closeChat(const SVZContactKey& key)
{
    if (m_chatPanel != nullptr)
        m_chatPanel->closeChat(key);
    if (m_frequentPanel != nullptr)
        m_frequentPanel->clearTabs();
    return 0;
}

int CVZPlatformContent::setVisitorAccessTrack(TVZVisitorRefer visitor,
                                              const std::vector<SVZVisitorPageRecord>& pages)
{
    if (m_frequentPanel == nullptr || m_frequentPanel->accessTrackVisitorId() != visitor->key().id)
        return -1;
    for (const SVZVisitorPageRecord& page : pages) {
        m_frequentPanel->addAccessTrackPage(page.insertTime, QString::fromStdString(page.webName),
                                            QString::fromStdString(page.webUrl));
    }
    m_frequentPanel->loadAccessTrackVisitor(std::move(visitor));
    return 0;
}

int CVZPlatformContent::updateVisitorInfo(const SVZContactKey& key)
{
    if (m_chatPanel != nullptr)
        m_chatPanel->updateVisitorInfo(key);
    if (m_frequentPanel != nullptr && m_store != nullptr) {
        TVZVisitorRefer stored = m_store->visitorByKey(key);
        if (stored->key() == key)
            m_frequentPanel->loadAccessTrackVisitor(std::move(stored));
    }
    return 1;
}

int CVZPlatformContent::showNewsWindow(const SVZSpreadInfo& page)
{
    // Deletes itself when closed.
    auto* news = new CVZConsultInformationWidget(nullptr);
    news->resize(page.width, page.height);
    news->load(QString::fromStdString(page.url));
    news->setTitle(QString::fromStdString(page.title));
    news->show();
    news->activateWindow();
    return 0;
}

// ---- slots ----

void CVZPlatformContent::OpenVisitorChatWindowEvent(CVZContact::SVZContactKey key)
{
    if (IVZOnlineClerkMainDialogHandler* handler = handlerOwner())
        handler->openChat(key, 0);
}

void CVZPlatformContent::onDoubleTalkingWindowEvent(CVZContact::SVZContactKey key)
{
    if (IVZOnlineClerkMainDialogHandler* handler = handlerOwner())
        handler->setCurrentChat(key);
}

void CVZPlatformContent::onAddVisitorToTalkingListEvent(TVZVisitorRefer visitor)
{
    if (IVZOnlineClerkMainDialogHandler* handler = handlerOwner())
        handler->listAndOpenChat(visitor->key());
}

void CVZPlatformContent::clerkStatusUpdate(int state)
{
    if (IVZOnlineClerkMainDialogHandler* handler = handlerOwner())
        handler->setClerkState(state);
}

void CVZPlatformContent::onTalkingItemClose(CVZContact::SVZContactKey key)
{
    if (IVZOnlineClerkMainDialogHandler* handler = handlerOwner())
        handler->closeVisitorChat(key);
}

void CVZPlatformContent::onSystemMenuClicked(const QPoint& globalPos)
{
    m_statusMenu->popup(globalPos);
}

void CVZPlatformContent::onMenuOnlineItemClick()
{
    markShownState();
    clerkStatusUpdate(ClerkOnline);
}

void CVZPlatformContent::onMenuLeaveItemClick()
{
    markShownState();
    clerkStatusUpdate(ClerkAway);
}

void CVZPlatformContent::onMenuBusyItemClick()
{
    markShownState();
    clerkStatusUpdate(ClerkBusy);
}

void CVZPlatformContent::onMenuSettingItemClick()
{
    if (IVZOnlineClerkMainDialogHandler* handler = handlerOwner())
        handler->openSettingsWindow();
}

void CVZPlatformContent::onMenuExitItemClick()
{
    if (IVZOnlineClerkMainDialogHandler* handler = handlerOwner())
        handler->closeMainWindow();
}

void CVZPlatformContent::onMenuNewFeatureClick()
{
}
