#include "VZChattingContent.h"

#include "VZButtonBox.h"
#include "VZChatOperatorPanel.h"
#include "VZDataModule.h"
#include "VZEmotionWidget.h"
#include "VZFileTransmiter.h"
#include "VZPlatformContent.h"
#include "VZRecords.h"
#include "VZShell.h"
#include "VZSkinnedMessageBox.h"
#include "VZUIUtility.h"
#include "VZVisitorKinds.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPoint>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const char* const kPanelEnterSendText = "按Enter键发送消息";
const char* const kPanelCtrlEnterSendText = "按Ctrl+Enter键发送消息";
const char* const kPanelDefaultShotKey = "Alt+C";
const char* const kPanelLastDiv = "</div>";
const char* const kPanelCalculator = "calc.exe";
const char* const kPanelInputStyle =
    "QTextEdit{border:1px solid #367b9c;border-top:none;font-family: '%1';font-size: %2pt;"
    "font-weight: %3; font-style:%4; color: %5;text-decoration: %6;}";
constexpr int kPanelTwipsPerPoint = 20;
constexpr int kPanelFrequentFilesTab = 1;

} // namespace

CVZChattingContent* CVZChattingContent::create(QWidget* parent)
{
    return new CVZChattingContent(parent);
}

CVZChattingContent::CVZChattingContent(QWidget* parent) : QWidget(parent)
{
    setObjectName("chattingContent");
    m_inputStack = new QStackedWidget(this);
    m_inputStack->setObjectName("chatInputStack");
    m_operatorPanel = new CVZChatOperatorPanel;
    m_buttonBox = new CVZButtonBox;
    m_buttonBox->setObjectName("chatButtonBox");
    m_sendKeyMenu = new QMenu(this);
    m_sendKeyGroup = new QActionGroup(this);
    m_enterSendAction = new QAction(tr(kPanelEnterSendText), this);
    m_ctrlEnterSendAction = new QAction(tr(kPanelCtrlEnterSendText), this);
    for (QAction* action : {m_enterSendAction, m_ctrlEnterSendAction}) {
        action->setCheckable(true);
        m_sendKeyMenu->addAction(action);
        m_sendKeyGroup->addAction(action);
    }
    m_ctrlEnterSendAction->setChecked(true);

    m_operatorPanel->setFixedHeight(kOperatorPanelHeight);
    m_inputStack->insertWidget(PageOperatorPanel, m_operatorPanel);
    m_buttonBox->setContentsMargins(0, kButtonBoxTopMargin, 0, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_inputStack);
    layout->addWidget(m_buttonBox);

    connect(m_buttonBox, &CVZButtonBox::OnSendButtonClicked, this, &CVZChattingContent::onSendText);
    connect(m_buttonBox, &CVZButtonBox::OnEndChattingButtonClicked, this, &CVZChattingContent::onEndChatting);
    connect(m_buttonBox, &CVZButtonBox::OnChangeKeyButtonClicked, this,
            &CVZChattingContent::OnChangeKeyEvent);
    connect(m_operatorPanel, &CVZChatOperatorPanel::activeChatting, this,
            &CVZChattingContent::onActiveVisitorEvent);
    connect(m_operatorPanel, &CVZChatOperatorPanel::inviteChatting, this,
            &CVZChattingContent::onInviteVisitorEvent);
    connect(&m_inputtingTimer, &QTimer::timeout, this, &CVZChattingContent::onInputTimeOutEvent);
    connect(m_sendKeyGroup, &QActionGroup::triggered, this, &CVZChattingContent::onCheckSendKeyEvent);

    applyFontSetting();
    initSendKeySetting();
    setMinimumWidth(kMinimumWidth);
    setInputDisabled(true);
}

CVZChattingContent::~CVZChattingContent() = default;

void CVZChattingContent::setWorkArea(CVZPlatformContent* workArea)
{
    m_workArea = workArea;
    // The send key and the font live in the settings the handler reads.
    initSendKeySetting();
}

IVZOnlineClerkMainDialogHandler* CVZChattingContent::handler() const
{
    return m_workArea != nullptr ? m_workArea->handlerOwner() : nullptr;
}

// ---- input enable ----

void CVZChattingContent::setInputDisabled(bool disabled)
{
    if (m_buttonBox != nullptr)
        m_buttonBox->setButtonsDisabled(disabled);
    m_inputDisabled = disabled;
}

int CVZChattingContent::disableInput(TVZContactRefer, int)
{
    setInputDisabled(true);
    return 0;
}

int CVZChattingContent::disableChat(TVZContactRefer contact, int32_t value)
{
    return disableInput(std::move(contact), value);
}

// ---- switching and closing ----

int CVZChattingContent::switchChatVisitor(const SVZContactKey& key)
{
    if (IVZOnlineClerkMainDialogHandler* core = handler())
        m_currentContact = TVZContactRefer(core->findVisitor(key));
    else
        m_currentContact = TVZContactRefer();
    showVisitorInTitle(key);
    restoreVisitorLog(key);
    refreshVisitorState(key);
    return 0;
}

int CVZChattingContent::closeChat(const SVZContactKey&)
{
    m_inputStack->setCurrentIndex(PageInput);
    setInputDisabled(true);
    m_currentContact = TVZContactRefer();
    return 0;
}

// ---- the per-visitor log cache ----

int CVZChattingContent::storeVisitorLog(const SVZContactKey& key, const QString& html)
{
    if (html.isEmpty())
        return 1;
    m_visitorLogs.insert(key, html);
    return 0;
}

QString CVZChattingContent::cachedVisitorLog(const SVZContactKey& key) const
{
    return m_visitorLogs.value(key);
}

void CVZChattingContent::restoreVisitorLog(const SVZContactKey&)
{
}

int CVZChattingContent::appendToVisitorLog(const SVZContactKey& key, const QString& html)
{
    m_visitorLogs.insert(key, insertBeforeLastDiv(m_visitorLogs.value(key), html));
    return 0;
}

QString CVZChattingContent::insertBeforeLastDiv(const QString& page, const QString& entry)
{
    const int at = page.lastIndexOf(QLatin1String(kPanelLastDiv), -1, Qt::CaseSensitive);
    if (at < 0)
        return page;
    QString result = page;
    result.insert(at, entry);
    return result;
}

// ---- title and visitor state ----

int CVZChattingContent::updateTitle(const SVZContactKey& key)
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core == nullptr || core->findVisitor(key)->key().kind == CVZContact::KindNone)
        return 1;
    showVisitorInTitle(key);
    refreshVisitorState(key);
    return 0;
}

int CVZChattingContent::updateVisitorInfo(const SVZContactKey& key)
{
    return updateTitle(key);
}

void CVZChattingContent::showVisitorInTitle(const SVZContactKey&)
{
}

int CVZChattingContent::refreshVisitorState(const SVZContactKey&)
{
    return 0;
}

bool CVZChattingContent::isTalkingWithMe(const SVZContactKey&)
{
    return false;
}

int CVZChattingContent::refreshVisitorState61(const SVZContactKey& key)
{
    return refreshVisitorState(key);
}

int CVZChattingContent::refreshVisitorState67(const SVZContactKey& key)
{
    return refreshVisitorState(key);
}

int CVZChattingContent::refreshVisitorState68(const SVZContactKey& key)
{
    return refreshVisitorState(key);
}

int CVZChattingContent::refreshVisitorState71(const SVZContactKey& key)
{
    return refreshVisitorState(key);
}

int CVZChattingContent::refreshVisitorState72(const SVZContactKey& key)
{
    return refreshVisitorState(key);
}

int CVZChattingContent::refreshVisitorState73(const SVZContactKey& key)
{
    return refreshVisitorState(key);
}

int CVZChattingContent::refreshVisitorState74(const SVZContactKey& key)
{
    return refreshVisitorState(key);
}

// ---- send key, shortcut, input style ----

bool CVZChattingContent::eventFilter(QObject* watched, QEvent* event)
{
    return QWidget::eventFilter(watched, event);
}

void CVZChattingContent::initSendKeySetting()
{
}

int CVZChattingContent::reloadSendKeySetting()
{
    return 0;
}

void CVZChattingContent::applyScreenShotShortcut(const QString& text)
{
    Q_UNUSED(text);
}

void CVZChattingContent::OnChangeKeyEvent(QPoint pos)
{
    m_sendKeyMenu->exec(pos);
}

void CVZChattingContent::onCheckSendKeyEvent(QAction* action)
{
    Q_UNUSED(action);
}

void CVZChattingContent::applyInputStyle()
{
    m_chatFont.textColor &= 0x00FFFFFFu;
    Q_UNUSED(kPanelInputStyle);
    Q_UNUSED(kPanelTwipsPerPoint);
}

void CVZChattingContent::insertInputPicture(const QString&, const QString&)
{
}

// ---- small slots ----

void CVZChattingContent::onFontClick(bool)
{
}

void CVZChattingContent::onFaceEvent()
{
}

void CVZChattingContent::onSendFrequentFileEvent()
{
    Q_UNUSED(kPanelFrequentFilesTab);
}

void CVZChattingContent::onRunCalcClickEvent()
{
    vzShell().startProgram(QString::fromLatin1(kPanelCalculator), {});
}

void CVZChattingContent::onSentenceClick(QString)
{
}

void CVZChattingContent::onPreviewImg(QString path)
{
    vzShell().openFile(path);
}

void CVZChattingContent::onOpenCurrentFileEvent(QString path)
{
    vzShell().openFile(path);
}

void CVZChattingContent::onOpenCurrentFileFolderEvent(QString path)
{
    vzShell().showInFolder(path);
}

void CVZChattingContent::onEndChatting()
{
    if (IVZOnlineClerkMainDialogHandler* core = handler())
        core->endChat(m_currentContact->key());
}

int CVZChattingContent::setAdvertInfo(const SVZAdvertInfo& advert)
{
    if (m_buttonBox == nullptr)
        return 1;
    m_buttonBox->setAdvert(advert);
    return 0;
}

int CVZChattingContent::onFileTransmitEvent(int32_t, TVZFileTransmiterRefer)
{
    return 0;
}

int CVZChattingContent::reserved46(int)
{
    return 0;
}

int CVZChattingContent::reserved47(int)
{
    return 0;
}

int CVZChattingContent::reserved48(int)
{
    return 0;
}

int CVZChattingContent::reserved51(int, int)
{
    return 0;
}

int CVZChattingContent::reserved53(int, int, int, int)
{
    return -1;
}

// ---- pictures, screenshots and files: not offered by this panel yet ----

void CVZChattingContent::onScreenShotEvent()
{
}

void CVZChattingContent::onSendPictureEvent()
{
}

void CVZChattingContent::onSelectFaceEvent(QString)
{
}

void CVZChattingContent::onInsertExternalEmotion(const QMimeData*)
{
}

void CVZChattingContent::onSendLocalFileEvent()
{
}

void CVZChattingContent::onFrequentFileClick(TVZFrequentFileRefer)
{
}

void CVZChattingContent::onFrequentFileDownClick(TVZFrequentFileRefer)
{
}

void CVZChattingContent::onAcceptFileTransmit(int)
{
}

void CVZChattingContent::onFileSaveAsTransmit(int)
{
}

void CVZChattingContent::onRejectTransmit(int)
{
}

int CVZChattingContent::onFileSendStart(const TVZContactRefer&, TVZFileTransmiterRefer, const QString&)
{
    return 1;
}

int CVZChattingContent::setFileTransmitState(TVZFileTransmiterRefer, int32_t)
{
    return 1;
}

bool CVZChattingContent::onFileTransmitFinished(TVZFileTransmiterRefer, int32_t)
{
    return false;
}

int CVZChattingContent::onFileSent(const QString&)
{
    return 1;
}
