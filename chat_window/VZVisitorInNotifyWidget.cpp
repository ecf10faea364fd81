#include "VZVisitorInNotifyWidget.h"

#include "VZButton.h"
#include "VZDataModule.h"
#include "VZPopupPlacement.h"
#include "VZRecords.h"
#include "VZSkinObject.h"
#include "VZTimer.h"
#include "VZTitleBar.h"
#include "VZUIUtility.h"
#include "VZVisitorDataInterface.h"
#include "VZVisitorKinds.h"
#include "VZVisitorMiniWidget.h"
#include "VZVisitorText.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const char* const kArrivalStyle = "CVZVisitorInNotifyWidget{border-width: 37px 3px 45px 3px;border-image: "
                                  "url(:/Skins/setting_bg.png) 37 3 45 3 stretch stretch;}";
// The rows of the "button" skin picture.
constexpr int kArrivalButtonNormalId = 39;
constexpr int kArrivalButtonPressedId = 41;
constexpr int kArrivalButtonHoverId = 40;

constexpr int kArrivalOuterMarginBottom = 8;
constexpr int kArrivalOuterSpacing = 6;
constexpr int kArrivalLinesMarginSide = 12;
constexpr int kArrivalLinesMarginTop = 8;
constexpr int kArrivalLinesSpacing = 12;
constexpr int kArrivalButtonsMarginRight = 12;
constexpr int kArrivalButtonsSpacing = 6;
// The lines keep the desktop's small size whatever the default font is, so
// that they fit the fixed box.
constexpr int kArrivalTextPixelSize = 12;
// The lines are cut to the box less the side margins of their layout.
constexpr int kArrivalLineWidth = CVZVisitorInNotifyWidget::kWidth - 2 * kArrivalLinesMarginSide;

const char* const kArrivalView = QT_TRANSLATE_NOOP("CVZVisitorInNotifyWidget", "查看");
const char* const kArrivalInvite = QT_TRANSLATE_NOOP("CVZVisitorInNotifyWidget", "邀请");
const char* const kArrivalChat = QT_TRANSLATE_NOOP("CVZVisitorInNotifyWidget", "对话");
const char* const kArrivalNone = QT_TRANSLATE_NOOP("CVZVisitorInNotifyWidget", "无");
const char* const kArrivalNoValue = QT_TRANSLATE_NOOP("CVZVisitorInNotifyWidget", "<无>");
const char* const kArrivalDirectEntry = QT_TRANSLATE_NOOP("CVZVisitorInNotifyWidget", "直接输入");
const char* const kArrivalTitle = QT_TRANSLATE_NOOP("CVZVisitorInNotifyWidget", "%1登入%2");
const char* const kArrivalVisits = QT_TRANSLATE_NOOP("CVZVisitorInNotifyWidget", "来访");
const char* const kArrivalChats = QT_TRANSLATE_NOOP("CVZVisitorInNotifyWidget", "对话");
const char* const kArrivalTimes = QT_TRANSLATE_NOOP("CVZVisitorInNotifyWidget", "次");
const char* const kArrivalSiteBracket = "(%1)";
const char* const kArrivalSourceInitial = "<%1> | <%1> | <%1>";
const char* const kArrivalCountsInitial = "<%1> | <%1>";
const char* const kArrivalDirectSource = "%1 | %2 ";
const char* const kArrivalSource = "%1 | %2 | %3";
const char* const kArrivalCountsSeparator = " | ";
const char* const kArrivalPageInitial = "<font color=\"#256580\">%1</font>";
const char* const kArrivalPageLink =
    "<a href=\"%1\" style=\"text-decoration:none;\"><font color=\"#256580\">%2</font></a>";

} // namespace

class CVZVisitorInNotifyWidget::CCloseTimer : public CVZTimer
{
public:
    explicit CCloseTimer(CVZVisitorInNotifyWidget* owner) : m_owner(owner) {}
    void onTimer() override { m_owner->onTimeout(); }

private:
    CVZVisitorInNotifyWidget* m_owner; // owns this timer
};

// The box's registration with the UI store, for as long as the box lives.
class CVZVisitorInNotifyWidget::CVisitorWatch : public CVZVisitorDataInterface
{
public:
    CVisitorWatch(CVZVisitorInNotifyWidget* owner, CVZDataModule* store) : m_owner(owner), m_store(store)
    {
        m_store->addListener(ListenerVisitors, this);
    }
    ~CVisitorWatch() override { m_store->removeListener(this); }

    int onAddVisitor(TVZVisitorRefer visitor) override
    {
        m_owner->onStoredVisitor(visitor, visitor->state() == VisitorOffline);
        return 0;
    }
    int onDeleteVisitor(TVZVisitorRefer visitor) override
    {
        m_owner->onStoredVisitor(visitor, true);
        return 0;
    }
    int onUpdateVisitor(TVZVisitorRefer visitor) override
    {
        m_owner->onStoredVisitor(visitor, visitor->state() == VisitorOffline);
        return 0;
    }

private:
    CVZVisitorInNotifyWidget* m_owner; // owns this watch
    CVZDataModule* m_store;            // not owned
};

CVZVisitorInNotifyWidget::CVZVisitorInNotifyWidget(QWidget* parent)
    : CVZWindowBase(parent), m_timer(std::make_unique<CCloseTimer>(this)), m_store(CVZDataModule::instance()),
      m_watch(std::make_unique<CVisitorWatch>(this, m_store)), m_titleBar(new CVZTitleBar(this)),
      m_viewButton(
          new CVZButton(this, kArrivalButtonNormalId, kArrivalButtonPressedId, kArrivalButtonHoverId)),
      m_inviteButton(
          new CVZButton(this, kArrivalButtonNormalId, kArrivalButtonPressedId, kArrivalButtonHoverId)),
      m_chatButton(
          new CVZButton(this, kArrivalButtonNormalId, kArrivalButtonPressedId, kArrivalButtonHoverId)),
      m_sourceLabel(new QLabel(this)), m_countsLabel(new QLabel(this)), m_pageLabel(new QLabel(this)),
      m_miniCard(new CVZVisitorMiniWidget(this))
{
    setObjectName(QStringLiteral("visitorInNotifyBox"));
    m_titleBar->setObjectName(QStringLiteral("visitorInTitleBar"));
    m_viewButton->setObjectName(QStringLiteral("visitorInView"));
    m_inviteButton->setObjectName(QStringLiteral("visitorInInvite"));
    m_chatButton->setObjectName(QStringLiteral("visitorInChat"));
    m_sourceLabel->setObjectName(QStringLiteral("visitorInSource"));
    m_countsLabel->setObjectName(QStringLiteral("visitorInCounts"));
    m_pageLabel->setObjectName(QStringLiteral("visitorInPage"));

    // A tool window on top that shows without taking the focus from the
    // clerk's work; frameless, as it draws its own title bar.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);

    m_titleBar->setFixedHeight(kTitleBarHeight);
    m_titleBar->setButtonFlags(m_titleBar->buttonFlags() &
                               ~(CVZTitleBar::kMinimize | CVZTitleBar::kMaximize));
    m_titleBar->initLayout();
    m_titleBar->setTitleText(QString());
    // A long title is cut at the close button; it never widens the box.
    QLabel* titleLabel = m_titleBar->titleLabel();
    titleLabel->setMinimumWidth(1);
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(kArrivalTextPixelSize);
    titleLabel->setFont(titleFont);

    m_viewButton->setButtonText(tr(kArrivalView));
    m_inviteButton->setButtonText(tr(kArrivalInvite));
    m_chatButton->setButtonText(tr(kArrivalChat));
    m_chatButton->hide();
    for (CVZButton* button : {m_viewButton, m_inviteButton, m_chatButton})
        button->setFixedWidth(kButtonWidth);

    // Visitor texts: never markup. The page line is a link whose parts are
    // escaped; it leaves through the shell, which passes http and https alone.
    m_sourceLabel->setTextFormat(Qt::PlainText);
    m_countsLabel->setTextFormat(Qt::PlainText);
    m_pageLabel->setTextFormat(Qt::RichText);
    m_pageLabel->setOpenExternalLinks(false);
    QFont textFont = font();
    textFont.setPixelSize(kArrivalTextPixelSize);
    for (QLabel* label : {m_sourceLabel, m_countsLabel, m_pageLabel}) {
        label->setFont(textFont);
        label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    }
    const QString none = tr(kArrivalNone);
    m_sourceLabel->setText(QString::fromLatin1(kArrivalSourceInitial).arg(none));
    m_countsLabel->setText(QString::fromLatin1(kArrivalCountsInitial).arg(none));
    m_pageLabel->setText(QString::fromLatin1(kArrivalPageInitial).arg(none));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(kArrivalOuterSpacing);
    outer->addWidget(m_titleBar, 0, Qt::AlignTop);
    // The three lines share the room above the button band evenly, at most
    // kArrivalLinesSpacing apart: the band leaves them less than that.
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(kArrivalLinesMarginSide, kArrivalLinesMarginTop, kArrivalLinesMarginSide, 0);
    lines->setSpacing(0);
    lines->addWidget(m_sourceLabel);
    lines->addSpacerItem(
        new QSpacerItem(0, kArrivalLinesSpacing, QSizePolicy::Minimum, QSizePolicy::Preferred));
    lines->addWidget(m_countsLabel);
    lines->addSpacerItem(
        new QSpacerItem(0, kArrivalLinesSpacing, QSizePolicy::Minimum, QSizePolicy::Preferred));
    lines->addWidget(m_pageLabel);
    lines->addStretch();
    outer->addLayout(lines);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, kArrivalButtonsMarginRight, 0);
    buttons->setSpacing(kArrivalButtonsSpacing);
    buttons->addStretch();
    buttons->addWidget(m_viewButton);
    buttons->addWidget(m_inviteButton);
    buttons->addWidget(m_chatButton);
    addButtonBand(outer, buttons, kArrivalOuterMarginBottom);

    connect(m_viewButton, &QAbstractButton::clicked, this, &CVZVisitorInNotifyWidget::onViewClick);
    connect(m_inviteButton, &QAbstractButton::clicked, this, &CVZVisitorInNotifyWidget::onInviteChatClick);
    connect(m_chatButton, &QAbstractButton::clicked, this, &CVZVisitorInNotifyWidget::onActiveChattingClick);
    connect(m_titleBar, &CVZTitleBar::closeWindow, this, &CVZVisitorInNotifyWidget::onCloseWindow);
    connect(m_titleBar, &CVZTitleBar::moveWindow, this, &CVZVisitorInNotifyWidget::moveWindow);
    connect(m_pageLabel, &QLabel::linkActivated, this, [](const QString& link) { openUrl(QUrl(link)); });

    // Nothing in the box, the title bar's buttons included, takes the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->setFocusPolicy(Qt::NoFocus);

    setStyleSheet(QString::fromLatin1(kArrivalStyle));
    setFixedSize(kWidth, kHeight);
    setLargeCornerMask();
    // Once: a box the clerk has dragged elsewhere stays there.
    move(vzpopup::trayCornerPosition(size()));
}

CVZVisitorInNotifyWidget::~CVZVisitorInNotifyWidget()
{
    stopTimer();
}

void CVZVisitorInNotifyWidget::prepareFirstBox()
{
    CVZVisitorInNotifyWidget box;
    box.grab();
}

vzuibase::CVZDialogBase* createVisitorInNotifyWidget()
{
    return new CVZVisitorInNotifyWidget;
}

TVZVisitorInNotifyBoxHandler* CVZVisitorInNotifyWidget::boxHandler() const
{
    return dynamic_cast<TVZVisitorInNotifyBoxHandler*>(handler());
}

QPixmap CVZVisitorInNotifyWidget::titleIconPicture(const QPixmap& picture)
{
    constexpr int kTile = 20;
    constexpr qreal kRadius = 5;
    const qreal ratio = picture.isNull() ? 1.0 : picture.devicePixelRatio();
    QPixmap tile(QSize(kTile, kTile) * ratio);
    tile.setDevicePixelRatio(ratio);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 240));
    painter.drawRoundedRect(QRectF(0, 0, kTile, kTile), kRadius, kRadius);
    if (!picture.isNull()) {
        const QSize size = CVZSkinObject::logicalSize(picture);
        painter.drawPixmap(QRect(QPoint((kTile - size.width()) / 2, (kTile - size.height()) / 2), size),
                           picture);
    }
    return tile;
}

int CVZVisitorInNotifyWidget::setVisitor(TVZVisitorRefer visitor)
{
    m_visitor = std::move(visitor);
    m_hasVisitor = true;
    m_visitorGone = false;
    const CVZVisitor& v = *m_visitor;

    const QString siteName = m_store->websiteName(v.websiteId());
    QString site;
    if (!siteName.isEmpty())
        site = QString::fromLatin1(kArrivalSiteBracket)
                   .arg(vzvisitortext::elided(QFontMetrics(m_titleBar->titleLabel()->font()), siteName,
                                              kSiteNameMaxWidth));
    const QString title = tr(kArrivalTitle).arg(QString::number(v.key().id), site);
    m_titleBar->setTitleText(
        QFontMetrics(m_titleBar->titleLabel()->font()).elidedText(title, Qt::ElideRight, kTitleTextMaxWidth));
    const int icon = CVZDataModule::typeSkinId(v.identity());
    if (icon != CVZDataModule::SkinNone)
        m_titleBar->setTitleIcon(titleIconPicture(m_skin->pixmap(icon)));

    const QString area = vzvisitortext::plainLine(v.area());
    const QString referrer = vzvisitortext::plainLine(v.referrer());
    const QString keyword = vzvisitortext::plainLine(v.keyword());
    const auto shown = [](const QString& value) { return value.isEmpty() ? tr(kArrivalNoValue) : value; };
    QString source;
    if (referrer.isEmpty() && keyword.isEmpty())
        source = QString::fromLatin1(kArrivalDirectSource).arg(shown(area), tr(kArrivalDirectEntry));
    else
        source = QString::fromLatin1(kArrivalSource).arg(shown(area), shown(referrer), shown(keyword));
    m_sourceLabel->setText(vzvisitortext::elided(m_sourceLabel->fontMetrics(), source, kArrivalLineWidth));

    m_countsLabel->setText(tr(kArrivalVisits) + QString::number(v.visitTimes()) + tr(kArrivalTimes) +
                           QLatin1String(kArrivalCountsSeparator) + tr(kArrivalChats) +
                           QString::number(v.chatTimes()) + tr(kArrivalTimes));

    QString pageTitle = vzvisitortext::plainLine(v.pageTitle());
    if (pageTitle.isEmpty())
        pageTitle = tr(kArrivalNone);
    pageTitle = vzvisitortext::elided(m_pageLabel->fontMetrics(), pageTitle, kArrivalLineWidth);
    m_pageLabel->setText(
        QString::fromLatin1(kArrivalPageLink)
            .arg(htmlAttributeEscaped(vzvisitortext::plainLine(v.pageUrl())), htmlEscaped(pageTitle)));

    m_showChat = v.checkedFlag() == 1;
    m_showInvite = v.siteInviteEnabled();
    updateActions();
    return 0;
}

int CVZVisitorInNotifyWidget::reserved(int)
{
    return 0;
}

void CVZVisitorInNotifyWidget::updateActions()
{
    m_inviteButton->setVisible(m_showInvite);
    m_chatButton->setVisible(m_showChat);
    m_inviteButton->setEnabled(!m_visitorGone);
    m_chatButton->setEnabled(!m_visitorGone);
}

void CVZVisitorInNotifyWidget::onStoredVisitor(const TVZVisitorRefer& visitor, bool gone)
{
    if (!m_hasVisitor || visitor->key() != m_visitor->key() || gone == m_visitorGone)
        return;
    m_visitorGone = gone;
    updateActions();
    if (gone && m_miniCard->visitor()->key() == m_visitor->key())
        m_miniCard->onTimeOutEvent();
}

void CVZVisitorInNotifyWidget::showControl()
{
    // A box shown again stands clear of the other pop-ups; one the clerk
    // dragged elsewhere stays there, and one shown already keeps its place.
    if (isVisible() || m_dragged)
        vzpopup::noteShown(*this);
    else
        move(vzpopup::stackedPosition(*this));
    show();
    startCountdown(kShowPeriodMs);
}

int CVZVisitorInNotifyWidget::closeControl()
{
    stopTimer();
    hide();
    // The core may be inside one of our calls: deleted from the loop.
    deleteLater();
    return 0;
}

void CVZVisitorInNotifyWidget::startCountdown(int ms)
{
    if (m_timer->start(static_cast<unsigned>(ms)))
        m_countdownMs = ms;
}

void CVZVisitorInNotifyWidget::stopTimer()
{
    m_timer->stop();
    m_countdownMs = 0;
}

void CVZVisitorInNotifyWidget::onTimeout()
{
    stopTimer();
    if (TVZVisitorInNotifyBoxHandler* target = boxHandler())
        target->closed();
}

void CVZVisitorInNotifyWidget::onCloseWindow()
{
    onTimeout();
}

void CVZVisitorInNotifyWidget::onViewClick()
{
    if (!m_hasVisitor)
        return;
    m_miniCard->setVisitor(m_visitor);
    // Beside the box, not over it or over another pop-up's buttons.
    m_miniCard->move(vzpopup::besidePosition(*m_miniCard, *this));
    m_miniCard->show();
    m_miniCard->startHideTimer(kMiniCardPeriodMs);
}

void CVZVisitorInNotifyWidget::onInviteChatClick()
{
    if (!m_hasVisitor || m_visitorGone)
        return;
    if (TVZVisitorInNotifyBoxHandler* target = boxHandler())
        target->invite(m_visitor);
}

void CVZVisitorInNotifyWidget::onActiveChattingClick()
{
    if (!m_hasVisitor || m_visitorGone)
        return;
    if (TVZVisitorInNotifyBoxHandler* target = boxHandler())
        target->directChat(m_visitor);
}

void CVZVisitorInNotifyWidget::moveWindow(int dx, int dy)
{
    m_dragged = true;
    move(x() + dx, y() + dy);
}

void CVZVisitorInNotifyWidget::enterEvent(QEvent* event)
{
    stopTimer();
    CVZWindowBase::enterEvent(event);
}

void CVZVisitorInNotifyWidget::leaveEvent(QEvent* event)
{
    if (!isHidden())
        startCountdown(kLeavePeriodMs);
    CVZWindowBase::leaveEvent(event);
}

void CVZVisitorInNotifyWidget::hideEvent(QHideEvent* event)
{
    // The hover card goes with the box.
    m_miniCard->onTimeOutEvent();
    CVZWindowBase::hideEvent(event);
}
