#include "VZFriendContent.h"

#include "VZClerkTreeModel.h"
#include "VZClerkView.h"
#include "VZTabPageWidget.h"
#include "VZTalkingListView.h"
#include "VZTalkingModel.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace vzfriendcontent {
const char* const kTalkingTabTitle = "对话列表";
const char* const kClerkTabTitle = "客服";
} // namespace vzfriendcontent

CVZFriendContent::CVZFriendContent(QWidget* parent)
    : QFrame(parent), m_tabs(new CVZTabPageWidget(this)), m_talkingView(new CVZTalkingListView),
      m_talkingModel(std::make_unique<CVZTalkingModel>()), m_clerkView(new CVZClerkView),
      m_clerkModel(CVZClerkTreeModel::instance())
{
    // Names by which the window tests find the panel's parts.
    setObjectName(QStringLiteral("conversationPanel"));
    m_tabs->setObjectName(QStringLiteral("conversationTabs"));
    m_talkingView->setObjectName(QStringLiteral("conversationList"));
    m_clerkView->setObjectName(QStringLiteral("colleagueTree"));
    m_tabs->installEventFilter(new CVZTabPageResizeFilter(m_tabs));
    m_tabs->insertTab(TalkingTab, m_talkingView,
                      QCoreApplication::translate("CVZFriendContent", vzfriendcontent::kTalkingTabTitle));
    m_tabs->insertTab(ClerkTab, m_clerkView,
                      QCoreApplication::translate("CVZFriendContent", vzfriendcontent::kClerkTabTitle));
    m_clerkView->setModel(m_clerkModel);
    m_talkingView->setModel(m_talkingModel.get());
    m_talkingModel->setView(m_talkingView);

    setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    connect(m_talkingView, &CVZTalkingListView::onDoubleClickTalking, this,
            &CVZFriendContent::onDoubleTalkingClicked);
    connect(m_talkingView, &CVZTalkingListView::talkingItemClose, this, &CVZFriendContent::talkingItemClose);
    connect(m_clerkView, &CVZClerkView::signaldoubleClick, this, &CVZFriendContent::onDoubleClerkList);
    setMinimumWidth(kMinimumWidth);
}

CVZFriendContent::~CVZFriendContent()
{
    // The model stops its rows' blinking in the view, so it goes first.
    m_talkingModel.reset();
}

void CVZFriendContent::selectTalkingVisitor(const CVZContact::SVZContactKey& key)
{
    m_talkingView->selectTalkingVisitor(key);
}

int CVZFriendContent::onAddUnreadMsgVisitor(TVZVisitorRefer, int32_t)
{
    return -1;
}

int CVZFriendContent::onDeleteUnreadMsgVisitor(TVZVisitorRefer)
{
    return -1;
}

int CVZFriendContent::onUpdateUnreadMsgVisitor(TVZVisitorRefer, int32_t)
{
    return -1;
}

int CVZFriendContent::onAddUnreadMsgClerk(TVZClerkRefer, int32_t)
{
    return -1;
}

int CVZFriendContent::onDeleteUnreadMsgClerk(TVZClerkRefer)
{
    return -1;
}

int CVZFriendContent::onUpdateUnreadMsgClerk(TVZClerkRefer, int32_t)
{
    return -1;
}

int CVZFriendContent::onAddTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status)
{
    if (!m_talkingModel)
        return -1;
    return m_talkingModel->addTalkingVisitor(visitor, status);
}

int CVZFriendContent::onUpdateTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status)
{
    if (!m_talkingModel)
        return -1;
    return m_talkingModel->updateTalkingVisitor(visitor, status);
}

int CVZFriendContent::onDeleteTalkingVisitor(TVZVisitorRefer visitor)
{
    return onDeleteTalkingVisitor(visitor->key());
}

int CVZFriendContent::onDeleteTalkingVisitor(CVZContact::SVZContactKey key)
{
    if (!m_talkingModel)
        return -1;
    const CVZContact::SVZContactKey current = m_talkingView->currentChatKey();
    const int result = m_talkingModel->removeTalkingVisitor(key);
    if (result != 0)
        return result;
    const int currentRow = current == key ? -1 : m_talkingModel->indexOfKey(current);
    if (current.kind != CVZContact::KindNone && currentRow >= 0)
        m_talkingView->setCurrentIndex(m_talkingModel->index(currentRow, 0));
    else
        m_talkingView->openFirstTalking();
    return 0;
}

void CVZFriendContent::onDoubleClerkList(const QModelIndex&)
{
}
