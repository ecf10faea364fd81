#include "VZChatWindowTitle.h"

#include "VZChatToolBarButtonBox.h"
#include "VZLabel.h"
#include "VZSkinObject.h"
#include "VZUIUtility.h"
#include "VZVisitorText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

namespace {

const char* const kTitleStyleSheet = "CVZChatWindowTitle{border-width:1px;border-image: "
                                     "url(:/Skins/chat_title_bg.png) 1 1 1 1 stretch stretch;}";
const char* const kTitlePageCaption = "<font color =\"#8c8c8c\">%1:</font>";
const char* const kTitleBrowsingPage = "正在浏览页面";
const char* const kTitleNoPage = "<font color =\"#0066cc\">%1</font>";
const char* const kTitleNone = "无";
const char* const kTitleUnknownName = "<b><u><font color =\"#0387c4\">%1</font></u></b>";
const char* const kTitleUnknownUser = "未知用户";
const char* const kTitleName = "<u><font color =\"#0387c4\">%1</font></u>";
const char* const kTitlePageLink = "<font color =\"#0066cc\"><a href=\"%1\">%2</a></font>";
const char* const kTitleResetInfo = "<font color = \"#8c8c8c\">%1: 0%5  %2: 0%5  IP: %3  %4: %3</font>";
const char* const kTitleInfo =
    "<font color = \"#8c8c8c\">%5: <span style=\"color:#0066cc;\">%1</span>%6  %8: <span "
    "style=\"color:#0066cc;\">%2</span>%6  IP: <span style=\"color:#0066cc;\">%3</span>  %7: <span "
    "style=\"color:#0066cc;\">%4</span></font>";
// The same line for a visitor whose address the service did not give: no
// "IP:" without a value.
const char* const kTitleInfoWithoutIp =
    "<font color = \"#8c8c8c\">%4: <span style=\"color:#0066cc;\">%1</span>%5  %7: <span "
    "style=\"color:#0066cc;\">%2</span>%5  %6: <span style=\"color:#0066cc;\">%3</span></font>";
const char* const kTitleVisits = "访问";
const char* const kTitleChats = "对话";
const char* const kTitleUnknown = "未知";
const char* const kTitleSource = "来源";
const char* const kTitleTimes = "次";
const char* const kTitleDirectEntry = "直接输入";
const char* const kTitleKeywordSource = "%1(%2)";
const char* const kTitleNoReferrer = "-";
const char* const kTitleCardTip = "编辑访客名片";

constexpr int kTitleRowSpacing = 6;
constexpr int kTitleGridSpacing = 2;
constexpr int kTitleMarginLeft = 5;
constexpr int kTitleMarginTop = 3;
constexpr int kTitleMarginRight = 3;
constexpr int kTitleMarginBottom = 3;
constexpr int kTitleButtonBoxIndent = 24;
// Rich text measures a little apart from the label's own layout: the source
// leaves this much of the line free.
constexpr int kTitleInfoSlack = 4;
// The address may take at most this share of the line; the source the rest.
constexpr int kTitleIpShareDivisor = 3;
// A keyword keeps its brackets behind a referrer that leaves it this much.
constexpr int kTitleReferrerMinWidth = 60;

} // namespace

CVZChatWindowTitle::CVZChatWindowTitle(QWidget* parent)
    : QFrame(parent), m_headLabel(new CVZLabel(this)), m_nameLabel(new CVZLabel(this)),
      m_pageCaption(new QLabel(this)), m_pageLabel(new QLabel(this)), m_infoLabel(new QLabel(this)),
      m_buttonBox(CVZChatToolBarButtonBox::create(this)), m_skin(CVZSkinObject::instance())
{
    setObjectName(QStringLiteral("chatWindowTitle"));
    m_headLabel->setObjectName(QStringLiteral("chatTitleHead"));
    m_nameLabel->setObjectName(QStringLiteral("chatTitleName"));
    m_pageCaption->setObjectName(QStringLiteral("chatTitlePageCaption"));
    m_pageLabel->setObjectName(QStringLiteral("chatTitlePage"));
    m_infoLabel->setObjectName(QStringLiteral("chatTitleInfo"));

    // Two lines of Chinese text and the buttons share the fixed height: the
    // head's texts keep the desktop's small size whatever the default font is.
    QFont textFont = font();
    textFont.setPixelSize(kTextPixelSize);
    setFont(textFont);
    // Each label gets it: under the client's style sheets a label does not
    // take it from the head.
    for (QLabel* label : {m_pageCaption, m_pageLabel, m_infoLabel})
        label->setFont(textFont);
    QFont nameFont = textFont;
    nameFont.setWeight(kNameFontWeight);
    m_nameLabel->setFont(nameFont);
    for (QLabel* label : {static_cast<QLabel*>(m_nameLabel), m_pageCaption, m_pageLabel, m_infoLabel})
        label->setTextFormat(Qt::RichText);
    m_pageCaption->setText(QString::fromUtf8(kTitlePageCaption).arg(tr(kTitleBrowsingPage)));
    // Links leave through the shell, which passes http and https alone.
    m_pageLabel->setOpenExternalLinks(false);
    connect(m_pageLabel, &QLabel::linkActivated, this, [](const QString& link) { openUrl(QUrl(link)); });

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kTitleRowSpacing);
    row->addWidget(m_nameLabel, 0, Qt::AlignLeft);
    row->addWidget(m_pageCaption, 0, Qt::AlignLeft);
    row->addWidget(m_pageLabel, 1);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kTitleGridSpacing);
    grid->addWidget(m_headLabel, 0, 0, 2, 1);
    grid->addLayout(row, 0, 1);
    grid->addWidget(m_infoLabel, 1, 1);

    // Long pages and sources are cut at the head's edge; they never widen
    // the chat panel.
    m_pageLabel->setSizePolicy(QSizePolicy::Ignored, m_pageLabel->sizePolicy().verticalPolicy());
    m_infoLabel->setSizePolicy(QSizePolicy::Ignored, m_infoLabel->sizePolicy().verticalPolicy());
    m_infoLabel->installEventFilter(this);
    m_pageLabel->installEventFilter(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kTitleMarginLeft, kTitleMarginTop, kTitleMarginRight, kTitleMarginBottom);
    // The two text lines and the buttons fill the fixed height without a gap.
    outer->setSpacing(0);
    outer->addLayout(grid);
    m_buttonBox->setContentsMargins(kTitleButtonBoxIndent, 0, 0, 0);
    outer->addWidget(m_buttonBox);

    connect(m_headLabel, &CVZLabel::onLabelClicked, this, &CVZChatWindowTitle::showVisitorCard);
    connect(m_nameLabel, &CVZLabel::onLabelClicked, this, &CVZChatWindowTitle::showVisitorCard);
    connect(m_buttonBox, &CVZChatToolBarButtonBox::OnSendFileButtonClicked, this,
            &CVZChatWindowTitle::sendLocalFileClicked);
    connect(m_buttonBox, &CVZChatToolBarButtonBox::OnSendLocalFileClicked, this,
            &CVZChatWindowTitle::sendLocalFileClicked);
    connect(m_buttonBox, &CVZChatToolBarButtonBox::OnSendFrequentFileClicked, this,
            &CVZChatWindowTitle::sendFrequentFileClicked);
    connect(m_buttonBox, &CVZChatToolBarButtonBox::OnTransferButtonClicked, this,
            &CVZChatWindowTitle::transferButtonClicked);
    connect(m_buttonBox, &CVZChatToolBarButtonBox::OnShieldedButtonClicked, this,
            &CVZChatWindowTitle::shieldVisitorClicked);
    connect(m_buttonBox, &CVZChatToolBarButtonBox::OnEnabledButtonClicked, this,
            &CVZChatWindowTitle::enabledVisitorClicked);

    setStyleSheet(QString::fromLatin1(kTitleStyleSheet));
    setFixedHeight(kHeight);
    resetTitle();
}

void CVZChatWindowTitle::resetTitle()
{
    m_pageCaption->setAlignment(Qt::AlignLeft);
    m_headLabel->setPixmap(m_skin->pixmap(kHeadOffline));
    m_headLabel->setToolTip(QString());
    m_pageLabel->setText(QString::fromUtf8(kTitleNoPage).arg(tr(kTitleNone)));
    // Wide enough for the translated text too (未知使用者 is longer than
    // 未知用户): never cut, never narrower than a name's label.
    const QString unknownUser = tr(kTitleUnknownUser);
    QFont bold = m_nameLabel->font();
    bold.setBold(true);
    m_nameLabel->setFixedWidth(
        std::max(kNameMinWidth, qCeil(QFontMetricsF(bold).horizontalAdvance(unknownUser))));
    m_nameLabel->setText(QString::fromUtf8(kTitleUnknownName).arg(unknownUser));
    m_nameLabel->setToolTip(QString());
    m_info = SVZInfo();
    m_page = SVZPage();
    m_infoLabel->setText(
        QString::fromUtf8(kTitleResetInfo)
            .arg(tr(kTitleVisits), tr(kTitleChats), tr(kTitleUnknown), tr(kTitleSource), tr(kTitleTimes)));
}

void CVZChatWindowTitle::setVisitor(TVZVisitorRefer visitor)
{
    m_headLabel->setPixmap(m_skin->pixmap(visitor->state() != 0 ? kHeadOnline : kHeadOffline));

    const QString name = vzvisitortext::plainLine(visitor->name());
    const QFontMetrics nameMetrics(m_nameLabel->font());
    // Rounded up: a name that fits is shown whole, not elided by a fraction.
    int nameWidth = qCeil(QFontMetricsF(m_nameLabel->font()).horizontalAdvance(name));
    if (nameWidth > kNameWideFrom)
        nameWidth = kNameWideWidth;
    else if (nameWidth < kNameMinWidth)
        nameWidth = kNameMinWidth;
    m_nameLabel->setFixedWidth(nameWidth);
    m_nameLabel->setText(
        QString::fromUtf8(kTitleName).arg(htmlEscaped(vzvisitortext::elided(nameMetrics, name, nameWidth))));

    m_page.shown = true;
    m_page.title = vzvisitortext::plainLine(visitor->pageTitle());
    m_page.url = vzvisitortext::plainLine(visitor->pageUrl());
    showPage();

    m_info.shown = true;
    m_info.visits = QString::number(visitor->visitTimes());
    m_info.chats = QString::number(visitor->chatTimes());
    m_info.ip = vzvisitortext::plainLine(visitor->visitorIp());
    m_info.referrer = vzvisitortext::readableUrl(visitor->referrer());
    m_info.keyword = vzvisitortext::plainLine(visitor->keyword());
    showInfo();

    m_headLabel->setToolTip(tr(kTitleCardTip));
    m_nameLabel->setToolTip(tr(kTitleCardTip));
}

void CVZChatWindowTitle::showPage()
{
    if (!m_page.shown)
        return;
    const QString title =
        vzvisitortext::elided(m_pageLabel->fontMetrics(), m_page.title, m_pageLabel->width());
    m_pageLabel->setText(
        QString::fromUtf8(kTitlePageLink).arg(htmlAttributeEscaped(m_page.url), htmlEscaped(title)));
}

void CVZChatWindowTitle::showInfo()
{
    if (!m_info.shown)
        return;
    const QFontMetrics metrics(m_infoLabel->font());
    const int width = m_infoLabel->contentsRect().width();
    const QString ip = vzvisitortext::elided(metrics, m_info.ip, width / kTitleIpShareDivisor);
    const auto line = [&](const QString& source) {
        if (m_info.ip.isEmpty())
            return QString::fromUtf8(kTitleInfoWithoutIp)
                .arg(m_info.visits, m_info.chats, htmlEscaped(source), tr(kTitleVisits), tr(kTitleTimes),
                     tr(kTitleSource), tr(kTitleChats));
        return QString::fromUtf8(kTitleInfo)
            .arg(m_info.visits, m_info.chats, htmlEscaped(ip), htmlEscaped(source), tr(kTitleVisits),
                 tr(kTitleTimes), tr(kTitleSource), tr(kTitleChats));
    };
    // What the line takes before its source, as the label lays it out.
    QTextDocument measure;
    measure.setDocumentMargin(0);
    measure.setDefaultFont(m_infoLabel->font());
    measure.setHtml(line(QString()));
    const int room = width - qCeil(measure.idealWidth()) - kTitleInfoSlack;

    QString source;
    if (m_info.keyword.isEmpty() && m_info.referrer.isEmpty()) {
        source = tr(kTitleDirectEntry);
    } else if (m_info.keyword.isEmpty()) {
        source = vzvisitortext::elided(metrics, m_info.referrer, room);
    } else {
        const QString referrer =
            m_info.referrer.isEmpty() ? QString::fromLatin1(kTitleNoReferrer) : m_info.referrer;
        const QString keyword = QString::fromUtf8(kTitleKeywordSource).arg(QString(), m_info.keyword);
        // The search word is the clerk's best clue: the referrer gives way first.
        const int referrerRoom = room - metrics.horizontalAdvance(keyword);
        if (referrerRoom >= kTitleReferrerMinWidth)
            source = QString::fromUtf8(kTitleKeywordSource)
                         .arg(vzvisitortext::elided(metrics, referrer, referrerRoom), m_info.keyword);
        else
            source = vzvisitortext::elided(
                metrics, QString::fromUtf8(kTitleKeywordSource).arg(referrer, m_info.keyword), room);
    }
    m_infoLabel->setText(line(source));
}

bool CVZChatWindowTitle::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_infoLabel)
            showInfo();
        else if (watched == m_pageLabel)
            showPage();
    }
    return QFrame::eventFilter(watched, event);
}

void CVZChatWindowTitle::setButtonsDisabled(bool disabled)
{
    m_buttonBox->setButtonsDisabled(disabled);
}

void CVZChatWindowTitle::setShieldedState(bool shielded)
{
    if (m_buttonBox != nullptr)
        m_buttonBox->setShieldedState(shielded);
}
