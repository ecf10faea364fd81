#include "VZMessageRemindWidget.h"

#include "VZChatMessageFormat.h"
#include "VZLabel.h"
#include "VZOneLineText.h"
#include "VZPopupPlacement.h"
#include "VZScriptText.h"
#include "VZSkinObject.h"
#include "VZTimer.h"
#include "VZTitleBar.h"
#include "VZUIUtility.h"

#include <QFontMetrics>

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The close button's skin pictures, in the order normal, pressed, hover.
constexpr int kRemindCloseNormalId = 24;
constexpr int kRemindClosePressedId = 26;
constexpr int kRemindCloseHoverId = 25;
// The dialogs' title icon, before the box's name on its title bar.
// The message row keeps clear of the title bar and the box's sides.
constexpr int kRemindSide = 10;
constexpr int kRemindIconGap = 5;
const char* const kRemindLinkFormat = "<font color=\"#228abc\">%1</font>";
const char* const kRemindSummaryFormat = "<u>%1</u>";
const char* const kRemindStyle = "CVZMessageRemindWidget{border-width: 40px 3px 32px 3px;border-image: "
                                 "url(:/Skins/rm_win_bg.png) 40 3 32 3 stretch stretch;}";
} // namespace

class CVZMessageRemindWidget::CRemindTimer : public CVZTimer
{
public:
    explicit CRemindTimer(CVZMessageRemindWidget* owner) : m_owner(owner) {}
    void onTimer() override { m_owner->onTimeout(); }

private:
    CVZMessageRemindWidget* m_owner; // owns this timer
};

CVZMessageRemindWidget::CVZMessageRemindWidget(QWidget* parent)
    : CVZWindowBase(parent), m_timer(std::make_unique<CRemindTimer>(this)), m_titleBar(new CVZTitleBar(this)),
      m_ignoreLink(new CVZLabel(this)), m_openLink(new CVZLabel(this)), m_text(new CVZLabel(this)),
      m_icon(new QLabel(this))
{
    // A tool window over the others that leaves the focus where the clerk
    // works. Frameless: the box draws its own title bar.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("messageRemindBox"));

    m_titleBar->setObjectName(QStringLiteral("remindTitleBar"));
    m_titleBar->setFixedHeight(kTitleBarHeight);
    m_titleBar->setButtonFlags(m_titleBar->buttonFlags() &
                               ~(CVZTitleBar::kMinimize | CVZTitleBar::kMaximize));
    m_titleBar->initLayout();
    m_titleBar->setButtonSkinIds(CVZTitleBar::kClose, kRemindCloseNormalId, kRemindClosePressedId,
                                 kRemindCloseHoverId);

    m_ignoreLink->setObjectName(QStringLiteral("remindIgnore"));
    m_ignoreLink->setTextFormat(Qt::RichText);
    m_ignoreLink->setText(QString::fromLatin1(kRemindLinkFormat).arg(tr("忽略")));
    m_openLink->setObjectName(QStringLiteral("remindOpen"));
    m_openLink->setTextFormat(Qt::RichText);
    m_openLink->setText(QString::fromLatin1(kRemindLinkFormat).arg(tr("立即查看")));
    m_icon->setObjectName(QStringLiteral("remindIcon"));
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_icon->setScaledContents(true);
    m_text->setObjectName(QStringLiteral("remindText"));
    m_text->setTextFormat(Qt::RichText);
    // The summary comes broken into its lines (elidedSummary): a label
    // that wrapped them itself would tell the layout of one line only.
    m_text->setWordWrap(false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_titleBar);
    // The summary stands in the middle of the room between the title bar
    // and the links' band, on one line or two.
    outer->addStretch();
    auto* message = new QHBoxLayout;
    message->setContentsMargins(kRemindSide, 0, kRemindSide, 0);
    message->setSpacing(kRemindIconGap);
    // The icon stands beside the summary's first line, centred on it.
    auto* iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, qMax(0, (m_text->fontMetrics().height() - kIconSize) / 2), 0, 0);
    iconColumn->addWidget(m_icon);
    iconColumn->addStretch();
    message->addLayout(iconColumn);
    message->addWidget(m_text, 1, Qt::AlignTop);
    outer->addLayout(message);
    outer->addStretch();
    auto* links = new QHBoxLayout;
    links->setContentsMargins(kRemindSide, 0, kRemindSide, 10);
    links->addWidget(m_ignoreLink, 0, Qt::AlignLeft);
    links->addWidget(m_openLink, 0, Qt::AlignRight);
    outer->addLayout(links);

    connect(m_text, &CVZLabel::onLabelClicked, this, &CVZMessageRemindWidget::onOpenChatWindow);
    connect(m_openLink, &CVZLabel::onLabelClicked, this, &CVZMessageRemindWidget::onOpenChatWindow);
    connect(m_ignoreLink, &CVZLabel::onLabelClicked, this, &CVZMessageRemindWidget::onCancelWindow);
    connect(m_titleBar, &CVZTitleBar::closeWindow, this, &CVZMessageRemindWidget::onCancelWindow);
    connect(m_titleBar, &CVZTitleBar::moveWindow, this, &CVZMessageRemindWidget::moveWindow);

    setStyleSheet(QString::fromLatin1(kRemindStyle));
    setFixedSize(kWidth, kHeight);
    setLargeCornerMask();
}

CVZMessageRemindWidget::~CVZMessageRemindWidget() = default;

void CVZMessageRemindWidget::prepareFirstBox()
{
    CVZMessageRemindWidget box;
    box.grab();
}

int CVZMessageRemindWidget::setMessage(TVZContactRefer sender, int kind, std::string text)
{
    if (dynamic_cast<CVZVisitorInfo*>(sender.get()) != nullptr)
        m_visitor = TVZVisitorRefer(sender);
    m_kind = kind;
    QString summary = QString::fromStdString(text);
    if (kind == kRemindMessage)
        summary = flattenChatText(summary);
    // One line whatever the text holds: a break in a visitor's name or line
    // would start a line that reads as the client's own and push the rest
    // out of the box. The box breaks the summary itself (elidedSummary).
    summary = withoutLineBreaks(summary);
    // A visitor's override would reverse the rest of the summary; the
    // isolates around the names in the core's texts stay, so that a
    // right-to-left name keeps the words around it in their order.
    summary = withoutStrayBidiControls(summary);
    const QString picture = kindPicture(kind);
    if (picture.isEmpty()) {
        m_icon->setPixmap(QPixmap());
        m_text->clear();
    } else {
        m_icon->setPixmap(CVZSkinObject::loadPicture(picture));
        const QString elided = elidedSummary(QFontMetrics(m_text->font()), summary, kSummaryWidth);
        m_text->setText(QString::fromLatin1(kRemindSummaryFormat)
                            .arg(htmlEscaped(elided).replace(QLatin1Char('\n'), QStringLiteral("<br/>"))));
    }
    stopCountdown();
    startCountdown(m_intervalMs);
    return 0;
}

QString CVZMessageRemindWidget::elidedSummary(const QFontMetrics& metrics, const QString& text, int width)
{
    // Eliding shapes the whole text: a line of 60 KB takes tens of
    // milliseconds. Four characters a pixel of the two lines are more than
    // any printable text fits into them, so eliding that start gives the
    // same; only a start that does fit (zero-width characters) needs the
    // whole.
    const int bound = std::max(64, 8 * width);
    QString start = text;
    if (text.size() > bound) {
        int cut = bound;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        if (metrics.horizontalAdvance(text.left(cut)) > 2 * width)
            start = text.left(cut);
    }
    if (metrics.horizontalAdvance(start) <= width)
        return start;
    const int first = firstLineLength(metrics, start, width);
    const auto [head, rest] = splitLineAt(start, first);
    return head + QLatin1Char('\n') + metrics.elidedText(rest, Qt::ElideRight, width);
}

QString CVZMessageRemindWidget::kindPicture(int kind)
{
    switch (kind) {
    case kRemindMessage:
        return QStringLiteral(":/Skins/receive_message.png");
    case kRemindDialogue:
        return QStringLiteral(":/Skins/receive_activevisitor.png");
    case kRemindFile:
        return QStringLiteral(":/Skins/receive_file.png");
    case kRemindTransfer:
        return QStringLiteral(":/Skins/receive_transfervisitor.png");
    default:
        return QString();
    }
}

QString CVZMessageRemindWidget::flattenChatText(const QString& xml)
{
    CVZChatMessageFormat format;
    QString text;
    SVZChatFont font;
    format.parseXml(xml, text, font);
    format.sortItems();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString emotion = QStringLiteral("[%1]").arg(tr("表情"));
    const QString picture = QStringLiteral("[%1]").arg(tr("图片"));
    int shift = 0;
    SVZChatImageItem item;
    while (format.takeFirstItem(item)) {
        const int at = item.position() + shift;
        // A position outside the text names no placeholder: nothing to replace.
        if (item.position() < 0 || at >= text.size())
            continue;
        const QString& word = item.isEmotion() ? emotion : picture;
        text.replace(at, 1, word);
        shift += word.size() - 1;
    }
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

void CVZMessageRemindWidget::showControl()
{
    if (m_closed)
        return;
    // In the corner, clear of the other pop-ups shown.
    move(vzpopup::stackedPosition(*this));
    show();
    startCountdown(kShowPeriodMs);
}

int CVZMessageRemindWidget::closeControl()
{
    if (!m_closed) {
        m_closed = true;
        stopCountdown();
        hide();
        // The core may be inside one of our slots: deleted from the loop.
        deleteLater();
    }
    return 0;
}

void CVZMessageRemindWidget::moveWindow(int dx, int dy)
{
    if (pos() == QPoint(0, 0))
        return;
    move(pos() + QPoint(dx, dy));
}

void CVZMessageRemindWidget::onTimeout()
{
    stopCountdown();
    hideControl();
}

void CVZMessageRemindWidget::onCancelWindow()
{
    if (IVZMessageRemindBoxHandler* handler = remindHandler()) {
        const TVZVisitorRefer visitor = m_visitor;
        handler->ignore(visitor);
    }
}

void CVZMessageRemindWidget::onOpenChatWindow()
{
    if (IVZMessageRemindBoxHandler* handler = remindHandler()) {
        const TVZVisitorRefer visitor = m_visitor;
        handler->openChat(visitor);
    }
}

void CVZMessageRemindWidget::enterEvent(QEvent* event)
{
    stopCountdown();
    CVZWindowBase::enterEvent(event);
}

void CVZMessageRemindWidget::leaveEvent(QEvent* event)
{
    if (!isHidden())
        startCountdown(kAfterLeavePeriodMs);
    CVZWindowBase::leaveEvent(event);
}

IVZMessageRemindBoxHandler* CVZMessageRemindWidget::remindHandler() const
{
    // A closed box is on its way out: its clicks reach no chat any more.
    if (m_closed)
        return nullptr;
    return dynamic_cast<IVZMessageRemindBoxHandler*>(handler());
}

void CVZMessageRemindWidget::startCountdown(unsigned intervalMs)
{
    if (m_closed)
        return;
    m_intervalMs = intervalMs;
    m_timerActive = m_timer->start(intervalMs);
}

void CVZMessageRemindWidget::stopCountdown()
{
    if (m_timerActive) {
        m_timer->stop();
        m_timerActive = false;
    }
}

vzuibase::CVZDialogBase* createMessageRemindBox()
{
    return new CVZMessageRemindWidget;
}
