#include "VZFrequentContent.h"

#include "VZAccessTrackListView.h"
#include "VZChattingHistoryWidget.h"
#include "VZFrequentFileWidget.h"
#include "VZPlatformContent.h"
#include "VZTabPageWidget.h"

#include <QVBoxLayout>

#include <utility>

namespace vzfrequenttabs {

const char* const kSentencesTitle = "常用语";
const char* const kFilesTitle = "常用文件";
const char* const kAccessTrackTitle = "访客轨迹";
const char* const kHistoryTitle = "聊天记录";

bool isVisitor(const TVZContactRefer& contact)
{
    return contact->key().kind == CVZContact::KindVisitor;
}

} // namespace vzfrequenttabs

CVZFrequentContent::CVZFrequentContent(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frequentContent"));
    buildTabs();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
}

CVZFrequentContent::~CVZFrequentContent() = default;

void CVZFrequentContent::buildTabs()
{
    m_accessTrack = new CVZAccessTrackListView(this);
    m_accessTrack->setObjectName(QStringLiteral("accessTrackView"));
    m_accessTrack->createModel();
    m_accessTrack->setRecordSource(
        [this](const CVZContact::SVZContactKey& visitor, std::vector<SVZVisitorPageRecord>& out) {
            IVZOnlineClerkMainDialogHandler* core = handler();
            return core != nullptr ? core->visitorRecords(visitor, out) : -1;
        });
    m_files = createFrequentFileWidget(this);
    m_files->setHandlerSource([this] { return handler(); });
    // Hidden until the history tool shows it; the tab widget adopts it then.
    m_history = CVZChattingHistoryWidget::create(this);
    m_history->setObjectName(QStringLiteral("chatHistoryPage"));
    m_history->hide();

    m_tabs = new CVZTabPageWidget(this);
    m_tabs->setObjectName(QStringLiteral("frequentTabs"));
    auto* sentencesPlace = new QWidget;
    m_tabs->insertTab(TabSentences, sentencesPlace, tr(vzfrequenttabs::kSentencesTitle));
    // With one tab present index 2 lands at the end; the files then go between.
    m_tabs->insertTab(TabAccessTrack, m_accessTrack, tr(vzfrequenttabs::kAccessTrackTitle));
    m_tabs->insertTab(TabFiles, m_files, tr(vzfrequenttabs::kFilesTitle));
    m_tabs->installEventFilter(new CVZTabPageResizeFilter(m_tabs));
    m_tabs->setCurrentIndex(TabSentences);

    connect(m_files, &CVZFrequentFileWidget::onSendFrequentFile, this,
            &CVZFrequentContent::onFrequentFileClick);
    connect(m_files, &CVZFrequentFileWidget::onDownFrequentFile, this,
            &CVZFrequentContent::onFrequentFileDownClick);
}

IVZOnlineClerkMainDialogHandler* CVZFrequentContent::handler() const
{
    return m_workArea != nullptr ? m_workArea->handlerOwner() : nullptr;
}

// ---- the shown visitor ----

int CVZFrequentContent::setSentenceVisitor(TVZContactRefer contact)
{
    if (!vzfrequenttabs::isVisitor(contact))
        return -1;
    return -1;
}

int CVZFrequentContent::setFileVisitor(TVZContactRefer contact)
{
    if (!vzfrequenttabs::isVisitor(contact) || m_files == nullptr)
        return -1;
    return m_files->loadFrequentFiles(TVZVisitorRefer(contact)->websiteId());
}

int CVZFrequentContent::setTrackVisitor(TVZContactRefer contact)
{
    if (!vzfrequenttabs::isVisitor(contact) || m_accessTrack == nullptr)
        return -1;
    return m_accessTrack->setVisitor(TVZVisitorRefer(contact));
}

void CVZFrequentContent::clearAll()
{
    if (m_accessTrack != nullptr)
        m_accessTrack->clear();
    if (m_files != nullptr)
        m_files->clearFrequentFiles();
}

int CVZFrequentContent::setCurrentTab(int index)
{
    if (index < 0 || index >= m_tabs->count())
        return -1;
    m_tabs->setCurrentIndex(index);
    return 0;
}

void CVZFrequentContent::setFileListDisabled(bool disabled)
{
    if (m_files != nullptr)
        m_files->setListDisabled(disabled);
}

void CVZFrequentContent::onHistoryClicked(bool show, QString url)
{
    if (show) {
        m_history->setHistoryUrl(url);
        if (m_tabs->indexOf(m_history) < 0)
            m_tabs->insertTab(TabHistory, m_history, tr(vzfrequenttabs::kHistoryTitle));
        m_tabs->setCurrentIndex(m_tabs->indexOf(m_history));
    } else {
        const int index = m_tabs->indexOf(m_history);
        if (index >= 0)
            m_tabs->removeTab(index);
        m_tabs->setCurrentIndex(TabSentences);
    }
    m_tabs->adjustSize();
}

// ---- the work area's view ----

int CVZFrequentContent::accessTrackVisitorId()
{
    const int32_t id = m_accessTrack != nullptr ? m_accessTrack->visitorId() : 0;
    return id > 0 ? id : -1;
}

void CVZFrequentContent::addAccessTrackPage(int32_t time, const QString& title, const QString& url)
{
    if (m_accessTrack != nullptr)
        m_accessTrack->addPage(m_accessTrack->visitorId(), time, title, url);
}

void CVZFrequentContent::loadAccessTrackVisitor(TVZVisitorRefer visitor)
{
    setTrackVisitor(TVZContactRefer(visitor));
}

void CVZFrequentContent::setChatContact(TVZContactRefer contact)
{
    setSentenceVisitor(contact);
    setFileVisitor(std::move(contact));
}

// ---- the sentences panel ----

int CVZFrequentContent::reloadSentences()
{
    return -1;
}

int CVZFrequentContent::onFrequentSentencesLoaded(int32_t)
{
    return 1;
}

int CVZFrequentContent::onPublicSentenceError(int32_t, int32_t)
{
    return 1;
}

void CVZFrequentContent::onFrequentSentenceError(int32_t, int32_t, const QString&)
{
}

void CVZFrequentContent::onFrequentSentenceAdded(int32_t, int32_t, const QString&, const QString&)
{
}

void CVZFrequentContent::onFrequentSentenceModified(int32_t, int32_t, const QString&, const QString&)
{
}

void CVZFrequentContent::onFrequentSentenceDeleted(int32_t, int32_t)
{
}

void CVZFrequentContent::onFrequentSentenceGroupAdded(int32_t, const QString&)
{
}

void CVZFrequentContent::onFrequentSentenceGroupModified(int32_t, const QString&)
{
}

void CVZFrequentContent::onFrequentSentenceGroupDeleted(int32_t)
{
}

void CVZFrequentContent::askSynchronizeSentences()
{
}
