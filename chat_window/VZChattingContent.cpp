#include "VZChattingContent.h"

#include "VZButtonBox.h"
#include "VZChatCenterToolBar.h"
#include "VZChatFontToolBar.h"
#include "VZChatOperatorPanel.h"
#include "VZChatWindowTitle.h"
#include "VZChatingLogWidget.h"
#include "VZDataModule.h"
#include "VZEmotionItem.h"
#include "VZEmotionSet.h"
#include "VZEmotionWidget.h"
#include "VZFileTransmiter.h"
#include "VZFloatTipPanel.h"
#include "VZFrequentPanel.h"
#include "VZInputtingWordWidget.h"
#include "VZPlatformContent.h"
#include "VZRecords.h"
#include "VZRichEditWidget.h"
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
#include <QMimeData>
#include <QPoint>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const char* const kPanelEnterSendText = "按Enter键发送消息";
const char* const kPanelCtrlEnterSendText = "按Ctrl+Enter键发送消息";
const char* const kPanelLastDiv = "</div>";
// The desktop's calculators, tried in this order.
const char* const kPanelCalculators[] = {"gnome-calculator", "kcalc", "galculator", "mate-calc", "xcalc"};
const char* const kPanelInputStyle =
    "QTextEdit{border:1px solid #367b9c;border-top:none;font-family: '%1';font-size: %2pt;"
    "font-weight: %3; font-style:%4; color: %5;text-decoration: %6;}";
const char* const kPanelVisitorErrorLog = "--Visitor Info Error--\r\n vinfo: id:%1, type:%2";
const char* const kPanelTalkWithOtherLog =
    "---TalkWithOther---\r\n vinfo: id:%1, status:%2, clerk:%3, webid:%4\r\nclerkinfo:id:%5";
constexpr int kPanelTwipsPerPoint = 20;
const char* const kPanelNoticeTitle = "提示";
const char* const kPanelFileMissing = "此文件不存在！";
// The frequent-content panel's tab of the frequent files.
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
    m_title = CVZChatWindowTitle::create(nullptr);
    m_title->setObjectName("chatTitle");
    m_chatLog = new CVZChatingLogWidget;
    m_chatLog->setObjectName("chatLog");
    m_input = new CVZRichEditWidget;
    m_input->setObjectName("chatInput");
    m_fontToolBar = new CVZChatFontToolBar;
    m_fontToolBar->setObjectName("chatFontToolBar");
    m_centerToolBar = new CVZChatCenterToolBar;
    m_centerToolBar->setObjectName("chatCenterToolBar");
    m_buttonBox = new CVZButtonBox;
    m_buttonBox->setObjectName("chatButtonBox");
    m_inputtingPreview = new CVZInputtingWordWidget;
    m_inputtingPreview->setObjectName("chatInputtingPreview");
    m_floatTip = new CVZFloatTipPanel;
    m_floatTip->setObjectName("chatFloatTip");
    m_sendKeyMenu = new QMenu(this);
    m_sendKeyMenu->setObjectName("chatSendKeyMenu");
    m_sendKeyGroup = new QActionGroup(this);
    m_enterSendAction = new QAction(tr(kPanelEnterSendText), this);
    m_ctrlEnterSendAction = new QAction(tr(kPanelCtrlEnterSendText), this);
    for (QAction* action : {m_enterSendAction, m_ctrlEnterSendAction}) {
        action->setCheckable(true);
        m_sendKeyMenu->addAction(action);
        m_sendKeyGroup->addAction(action);
    }
    m_ctrlEnterSendAction->setChecked(true);

    m_input->installEventFilter(this);
    m_floatTip->hide();
    m_inputtingPreview->hide();
    m_input->setAcceptRichText(false);
    m_input->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_input->setFixedHeight(kInputHeight);
    m_operatorPanel->setFixedHeight(kOperatorPanelHeight);
    m_inputStack->insertWidget(PageInput, m_input);
    m_inputStack->insertWidget(PageOperatorPanel, m_operatorPanel);
    m_buttonBox->setContentsMargins(0, kButtonBoxTopMargin, 0, kButtonBoxBottomMargin);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(m_floatTip);
    layout->addWidget(m_chatLog);
    layout->addWidget(m_inputtingPreview);
    layout->addWidget(m_fontToolBar);
    layout->addWidget(m_centerToolBar);
    layout->addWidget(m_inputStack);
    layout->addWidget(m_buttonBox);

    connect(m_fontToolBar, &CVZChatFontToolBar::onFontColor, this, &CVZChattingContent::onFontColorEvent);
    connect(m_fontToolBar, &CVZChatFontToolBar::onFontBold, this, &CVZChattingContent::onFontBoldEvent);
    connect(m_fontToolBar, &CVZChatFontToolBar::onFontName, this, &CVZChattingContent::onFontNameEvent);
    connect(m_fontToolBar, &CVZChatFontToolBar::onFontSize, this, &CVZChattingContent::onFontSizeEvent);
    connect(m_fontToolBar, &CVZChatFontToolBar::onUnderLine, this, &CVZChattingContent::onUnderLineEvent);
    connect(m_fontToolBar, &CVZChatFontToolBar::onItalic, this, &CVZChattingContent::onItalicEvent);
    connect(m_centerToolBar, &CVZChatCenterToolBar::onFaceClick, this, &CVZChattingContent::onFaceEvent);
    connect(m_centerToolBar, &CVZChatCenterToolBar::onFontClick, this, &CVZChattingContent::onFontClick);
    connect(m_centerToolBar, &CVZChatCenterToolBar::onCutScreenClick, this,
            &CVZChattingContent::onScreenShotEvent);
    connect(m_centerToolBar, &CVZChatCenterToolBar::onSendPictureClick, this,
            &CVZChattingContent::onSendPictureEvent);
    connect(m_centerToolBar, &CVZChatCenterToolBar::onHistoryClick, this,
            &CVZChattingContent::onHistoryClickEvent);
    connect(m_centerToolBar, &CVZChatCenterToolBar::onRunCalcClick, this,
            &CVZChattingContent::onRunCalcClickEvent);
    connect(m_buttonBox, &CVZButtonBox::OnSendButtonClicked, this, &CVZChattingContent::onSendText);
    connect(m_buttonBox, &CVZButtonBox::OnEndChattingButtonClicked, this, &CVZChattingContent::onEndChatting);
    connect(m_buttonBox, &CVZButtonBox::OnChangeKeyButtonClicked, this,
            &CVZChattingContent::OnChangeKeyEvent);
    connect(m_title, &CVZChatWindowTitle::showVisitorCard, this, &CVZChattingContent::onShowVisitorCard);
    connect(m_title, &CVZChatWindowTitle::sendFrequentFileClicked, this,
            &CVZChattingContent::onSendFrequentFileEvent);
    connect(m_title, &CVZChatWindowTitle::sendLocalFileClicked, this,
            &CVZChattingContent::onSendLocalFileEvent);
    connect(m_title, &CVZChatWindowTitle::transferButtonClicked, this,
            &CVZChattingContent::onTransferClerkEvent);
    connect(m_title, &CVZChatWindowTitle::shieldVisitorClicked, this,
            &CVZChattingContent::onShieldedVisitorEvent);
    connect(m_title, &CVZChatWindowTitle::enabledVisitorClicked, this,
            &CVZChattingContent::onEnabledVisitorEvent);
    connect(m_operatorPanel, &CVZChatOperatorPanel::activeChatting, this,
            &CVZChattingContent::onActiveVisitorEvent);
    connect(m_operatorPanel, &CVZChatOperatorPanel::inviteChatting, this,
            &CVZChattingContent::onInviteVisitorEvent);
    connect(m_sendKeyGroup, &QActionGroup::triggered, this, &CVZChattingContent::onCheckSendKeyEvent);
    connect(m_chatLog, &CVZChatingLogWidget::signalAcceptFileTransmit, this,
            &CVZChattingContent::onAcceptFileTransmit);
    connect(m_chatLog, &CVZChatingLogWidget::signalFileSaveAsTransmit, this,
            &CVZChattingContent::onFileSaveAsTransmit);
    connect(m_chatLog, &CVZChatingLogWidget::signalRejectTransmit, this,
            &CVZChattingContent::onRejectTransmit);
    connect(m_chatLog, &CVZChatingLogWidget::signalPreviewImg, this, &CVZChattingContent::onPreviewImg);
    connect(m_chatLog, &CVZChatingLogWidget::signalOpenFile, this,
            &CVZChattingContent::onOpenCurrentFileEvent);
    connect(m_chatLog, &CVZChatingLogWidget::signalOpenFolder, this,
            &CVZChattingContent::onOpenCurrentFileFolderEvent);
    connect(m_input, &CVZRichEditWidget::signalInsertExternalEmotion, this,
            &CVZChattingContent::onInsertExternalEmotion);

    // The core's font arrives with the handler; until then the input shows
    // the default size, not a size of nothing.
    m_chatFont.size = SVZChatFont::kSize;
    m_chatFont.height = SVZChatFont::kDefaultHeight;
    applyFontSetting();
    initSendKeySetting();
    setMinimumWidth(kMinimumWidth);
    setInputDisabled(true);
}

CVZChattingContent::~CVZChattingContent() = default;

void CVZChattingContent::setWorkArea(CVZPlatformContent* workArea)
{
    m_workArea = workArea;
}

IVZOnlineClerkMainDialogHandler* CVZChattingContent::handler() const
{
    return m_workArea != nullptr ? m_workArea->handlerOwner() : nullptr;
}

// ---- input enable ----

void CVZChattingContent::setInputDisabled(bool disabled)
{
    if (m_title != nullptr)
        m_title->setButtonsDisabled(disabled);
    if (m_centerToolBar != nullptr)
        m_centerToolBar->setToolsDisabled(disabled);
    if (m_input != nullptr)
        m_input->setDisabled(disabled);
    if (m_buttonBox != nullptr)
        m_buttonBox->setButtonsDisabled(disabled);
    IVZFrequentPanel* frequent = m_workArea != nullptr ? m_workArea->frequentPanel() : nullptr;
    if (frequent != nullptr)
        frequent->widget()->setDisabled(disabled);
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
    if (m_currentContact->key().kind != CVZContact::KindNone && m_chatLog != nullptr)
        storeVisitorLog(m_currentContact->key(), m_chatLog->pageHtml());
    if (m_centerToolBar != nullptr)
        m_centerToolBar->closeHistory();
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (m_title != nullptr && core != nullptr)
        m_title->setShieldedState(core->isVisitorBlocked(key.id));
    m_currentContact = core != nullptr ? TVZContactRefer(core->findVisitor(key)) : TVZContactRefer();
    if (m_chatLog != nullptr)
        m_chatLog->clearMsg();
    showVisitorInTitle(key);
    restoreVisitorLog(key);
    showTransfersEndedAway(key);
    refreshVisitorState(key);
    return 0;
}

int CVZChattingContent::closeChat(const SVZContactKey& key)
{
    // The page stays for as long as the client runs: the conversation shows
    // every earlier line when the clerk comes back to it. Only the shown
    // visitor's page is the log on screen; another's must not take it.
    if (key.id != -1 && key.kind != CVZContact::KindNone && key == m_currentContact->key() &&
        m_chatLog != nullptr)
        storeVisitorLog(key, m_chatLog->pageHtml());
    forgetTransfersOf(key);
    if (m_title != nullptr)
        m_title->resetTitle();
    if (m_chatLog != nullptr)
        m_chatLog->clearMsg();
    m_inputStack->setCurrentIndex(PageInput);
    setInputDisabled(true);
    m_currentContact = TVZContactRefer();
    return 0;
}

int CVZChattingContent::forgetConversation(const SVZContactKey& key)
{
    // Only the transfers go; the page is kept for a later look at the
    // conversation.
    forgetTransfersOf(key);
    return m_visitorLogs.contains(key) ? 0 : 1;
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

void CVZChattingContent::restoreVisitorLog(const SVZContactKey& key)
{
    const QString stored = m_visitorLogs.value(key);
    if (!stored.isEmpty() && m_chatLog != nullptr)
        m_chatLog->setPageHtml(stored);
}

int CVZChattingContent::appendToVisitorLog(const SVZContactKey& key, const QString& html)
{
    const auto stored = m_visitorLogs.constFind(key);
    QString base;
    if (stored != m_visitorLogs.constEnd())
        base = *stored;
    else if (m_chatLog != nullptr)
        base = m_chatLog->templateHtml();
    m_visitorLogs.insert(key, insertBeforeLastDiv(base, html));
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

void CVZChattingContent::showVisitorInTitle(const SVZContactKey& key)
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core == nullptr || m_title == nullptr)
        return;
    TVZVisitorRefer visitor = core->findVisitor(key);
    if (visitor->key().kind != CVZContact::KindNone)
        m_title->setVisitor(std::move(visitor));
}

int CVZChattingContent::refreshVisitorState(const SVZContactKey& key)
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core == nullptr)
        return 0;
    const TVZVisitorRefer visitor = core->findVisitor(key);
    const bool showDirectChat = visitor->checkedFlag() == 1;
    const auto show = [&](int state) { m_operatorPanel->setState(state, key, showDirectChat); };
    if (visitor->directChatFlag() == 1) {
        show(CVZChatOperatorPanel::StateAsksForChat);
    } else {
        switch (visitor->state()) {
        case VisitorOffline:
            show(CVZChatOperatorPanel::StateOffline);
            break;
        case VisitorBrowsing:
            if (showDirectChat)
                show(CVZChatOperatorPanel::StateDirectChat);
            show(visitor->siteInviteEnabled() ? CVZChatOperatorPanel::StateInvite
                                              : CVZChatOperatorPanel::StateInviteForbidden);
            break;
        case VisitorChatting:
            if (isTalkingWithMe(key)) {
                m_inputStack->setCurrentIndex(PageInput);
                setInputDisabled(false);
                return 0;
            }
            show(CVZChatOperatorPanel::StateWithOtherClerk);
            break;
        case VisitorRefused:
            if (showDirectChat)
                show(CVZChatOperatorPanel::StateDirectChat);
            show(CVZChatOperatorPanel::StateRefused);
            break;
        case VisitorInvited:
            if (showDirectChat)
                show(CVZChatOperatorPanel::StateDirectChat);
            show(CVZChatOperatorPanel::StateInvited);
            break;
        default:
            show(visitor->siteInviteEnabled() ? CVZChatOperatorPanel::StateNothing
                                              : CVZChatOperatorPanel::StateInviteForbidden);
            break;
        }
    }
    setInputDisabled(true);
    m_inputStack->setCurrentIndex(PageOperatorPanel);
    return 0;
}

bool CVZChattingContent::isTalkingWithMe(const SVZContactKey& key)
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core == nullptr)
        return false;
    const TVZVisitorRefer visitor = core->findVisitor(key);
    if (visitor->key().kind == CVZContact::KindNone) {
        core->writeClerkLog(QString::fromLatin1(kPanelVisitorErrorLog)
                                .arg(visitor->key().id)
                                .arg(visitor->key().kind)
                                .toStdString());
        return false;
    }
    const int myClerkId = core->ownClerkId();
    if (visitor->state() == VisitorChatting && visitor->receptionClerkId() == myClerkId)
        return true;
    core->writeClerkLog(QString::fromLatin1(kPanelTalkWithOtherLog)
                            .arg(visitor->key().id)
                            .arg(visitor->state())
                            .arg(visitor->receptionClerkId())
                            .arg(visitor->websiteId())
                            .arg(myClerkId)
                            .toStdString());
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
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        const auto* press = static_cast<QKeyEvent*>(event);
        if (press->key() == Qt::Key_Return || press->key() == Qt::Key_Enter) {
            IVZOnlineClerkMainDialogHandler* core = handler();
            const bool ctrlEnterSends = core != nullptr && core->ctrlEnterSends();
            const bool ctrlHeld = (press->modifiers() & Qt::ControlModifier) != 0;
            if (ctrlHeld == ctrlEnterSends) {
                onSendText();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CVZChattingContent::showSendKeyChoice(bool ctrlEnterSends)
{
    m_ctrlEnterSendAction->setChecked(ctrlEnterSends);
    m_enterSendAction->setChecked(!ctrlEnterSends);
}

void CVZChattingContent::initSendKeySetting()
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    showSendKeyChoice(core == nullptr || core->ctrlEnterSends());
    applyScreenShotShortcut(core != nullptr ? QString::fromStdString(core->screenShotHotKey()) : QString());
}

int CVZChattingContent::reloadSendKeySetting()
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    applyScreenShotShortcut(core != nullptr ? QString::fromStdString(core->screenShotHotKey()) : QString());
    showSendKeyChoice(core == nullptr || core->ctrlEnterSends());
    return 0;
}

void CVZChattingContent::OnChangeKeyEvent(QPoint pos)
{
    // The handler arrives after the panel was built: the marks are read again
    // so that the menu shows the stored choice.
    if (IVZOnlineClerkMainDialogHandler* core = handler())
        showSendKeyChoice(core->ctrlEnterSends());
    m_sendKeyMenu->exec(pos);
}

void CVZChattingContent::onCheckSendKeyEvent(QAction* action)
{
    if (action != m_enterSendAction && action != m_ctrlEnterSendAction)
        return;
    if (IVZOnlineClerkMainDialogHandler* core = handler())
        core->setCtrlEnterSends(action == m_ctrlEnterSendAction);
    action->setChecked(true);
}

void CVZChattingContent::applyInputStyle()
{
    if (m_input == nullptr)
        return;
    m_chatFont.textColor &= 0x00FFFFFFu;
    const auto hex = [](uint32_t byte) { return QString("%1").arg(byte & 0xFFu, 2, 16, QLatin1Char('0')); };
    const QString colour = QString("#%1%2%3").arg(hex(m_chatFont.textColor), hex(m_chatFont.textColor >> 8),
                                                  hex(m_chatFont.textColor >> 16));
    m_input->setStyleSheet(
        QString::fromLatin1(kPanelInputStyle)
            .arg(QString::fromStdString(m_chatFont.faceName))
            .arg(m_chatFont.height / kPanelTwipsPerPoint)
            .arg((m_chatFont.effects & SVZChatFont::kBold) != 0 ? "bold" : "none")
            .arg((m_chatFont.effects & SVZChatFont::kItalic) != 0 ? "italic" : "none")
            .arg(colour)
            .arg((m_chatFont.effects & SVZChatFont::kUnderline) != 0 ? "underline" : "none"));
}

// ---- small slots ----

void CVZChattingContent::onFontClick(bool checked)
{
    if (m_fontToolBar != nullptr)
        m_fontToolBar->setVisible(checked);
}

void CVZChattingContent::onFaceEvent()
{
    CVZEmotionWidget* picker = m_workArea != nullptr ? m_workArea->emotionPicker() : nullptr;
    if (picker == nullptr || m_centerToolBar == nullptr)
        return;
    QPoint at = m_centerToolBar->mapToGlobal(QPoint(0, 0));
    at.setX(qMax(at.x(), 0));
    at.setY(qMax(at.y(), 0) - kEmotionPickerRise);
    picker->move(at);
    picker->show();
}

void CVZChattingContent::onSendFrequentFileEvent()
{
    IVZFrequentPanel* frequent = m_workArea != nullptr ? m_workArea->frequentPanel() : nullptr;
    if (frequent != nullptr)
        frequent->setCurrentTab(kPanelFrequentFilesTab);
}

void CVZChattingContent::onRunCalcClickEvent()
{
    for (const char* program : kPanelCalculators) {
        if (vzShell().startProgram(QString::fromLatin1(program), {}))
            return;
    }
}

void CVZChattingContent::onSentenceClick(QString text)
{
    if (m_input == nullptr || !m_input->isEnabled())
        return;
    m_input->setFocus(Qt::OtherFocusReason);
    m_input->textCursor().insertText(text);
}

void CVZChattingContent::onPreviewImg(QString path)
{
    // The log hands on a file: address for a picture on this computer (the
    // desktop's viewer) and a web address for one on the net (the browser).
    const QUrl address(path);
    if (address.isLocalFile())
        vzShell().openFile(address.toLocalFile());
    else if (QDir::isAbsolutePath(path))
        vzShell().openFile(path);
    else
        openUrl(address);
}

void CVZChattingContent::onOpenCurrentFileEvent(QString path)
{
    if (fileExists(path)) {
        vzShell().openFile(path);
        return;
    }
    CVZMessageBox box(tr(kPanelNoticeTitle), tr(kPanelFileMissing), CVZMessageBox::kOk, this);
    box.exec();
}

void CVZChattingContent::onOpenCurrentFileFolderEvent(QString path)
{
    if (fileExists(path))
        vzShell().showInFolder(QDir::toNativeSeparators(path));
    else
        vzShell().openFile(QFileInfo(QDir::toNativeSeparators(path)).path());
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

// ---- emoticons ----

void CVZChattingContent::onSelectFaceEvent(QString symbol)
{
    if (CVZEmotionWidget* picker = m_workArea != nullptr ? m_workArea->emotionPicker() : nullptr)
        picker->hide();
    SVZEmotionItem item;
    const QString path = CVZEmotionSet::findBySymbol(symbol, item) ? item.picPath() : QString();
    insertInputPicture(symbol, path);
}
