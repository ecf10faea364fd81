#include "VZFilterBar.h"

#include "VZComboBox.h"
#include "VZDataModule.h"
#include "VZLabel.h"
#include "VZRecords.h"
#include "VZSkinObject.h"
#include "VZUIUtility.h"
#include "VZVisitorText.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSpacerItem>
#include <QStandardItemModel>

#include <algorithm>
#include <iterator>

namespace vzfilterbar {

constexpr int kSelectorWidth = 245;
constexpr int kSelectorVisibleItems = 6;
const char* const kSelectorStyle =
    "QComboBox{border-width: 2px;border-image:url(:/Skins/LineEdit_Normal.png) 2 2 2 2 stretch stretch;}"
    "QComboBox:disabled{border-width: 2px;border-image:url(:/Skins/LineEdit_Disabled.png) 2 2 2 2 stretch "
    "stretch;}"
    "QComboBox:hover{border-width: 2px; border-image:url(:/Skins/LineEdit_Hover.png) 2 2 2 2 stretch "
    "stretch;}"
    "QComboBox::drop-down{image: url(:/Skins/account_list_button_normal.png);}"
    "QComboBox::drop-down:hover{image: url(:/Skins/account_list_button_over.png);}"
    "QComboBox::drop-down:pressed{image: url(:/Skins/account_list_button_press.png);}";

constexpr int kHeadLabelSize = 28;
// A white tile inside the frame: a status picture without a head picture
// stands on it as a head picture would, not in a grey hole.
const char* const kHeadLabelStyle = "CVZLabel{border:1px solid #ffffff;background:#ffffff;}"
                                    "CVZLabel:hover,CVZLabel:pressed{border:1px solid #00baff;}";
constexpr int kHeadPictureSize = 24;
constexpr int kBadgeSize = 10;
// The badge sits one pixel in from the head picture's right and bottom edges.
constexpr int kBadgeInset = 1;

constexpr int kNameMinWidth = 60;
constexpr int kNameMaxWidth = 110;

constexpr int kLayoutSpacing = 5;
constexpr int kLayoutRightMargin = 8;

const char* const kBadgeOnline = ":/Skins/status_online.png";
const char* const kBadgeBusy = ":/Skins/status_busy.png";
const char* const kBadgeAway = ":/Skins/status_leave.png";

// Translatable texts (tr() of the bar).
const char* const kNoName = QT_TRANSLATE_NOOP("CVZFilterBar", "无");
const char* const kCountPattern = QT_TRANSLATE_NOOP("CVZFilterBar", "%4 %1 %7   %5 %2 %7  %6 %3 %7");
const char* const kVisitorsWord = QT_TRANSLATE_NOOP("CVZFilterBar", "访客数");
const char* const kTalkingWord = QT_TRANSLATE_NOOP("CVZFilterBar", "对话中");
const char* const kInvitedWord = QT_TRANSLATE_NOOP("CVZFilterBar", "已邀请");
const char* const kPersonWord = QT_TRANSLATE_NOOP("CVZFilterBar", "人");
const char* const kOnlineText = QT_TRANSLATE_NOOP("CVZFilterBar", "在线");
const char* const kBusyText = QT_TRANSLATE_NOOP("CVZFilterBar", "忙碌");
const char* const kAwayText = QT_TRANSLATE_NOOP("CVZFilterBar", "离开");

// A count of 0 or less shows as a dash.
QString countWord(int count)
{
    return count > 0 ? QString::number(count) : QStringLiteral("-");
}

} // namespace vzfilterbar

CVZFilterBar::CVZFilterBar(QWidget* parent)
    : QFrame(parent), m_selector(createComboBox(this)), m_items(std::make_unique<QStandardItemModel>()),
      m_countLabel(new QLabel(this)), m_nameLabel(new QLabel(tr(vzfilterbar::kNoName), this)),
      m_headLabel(new CVZLabel(this)), m_menu(new QMenu(this)), m_skin(CVZSkinObject::instance())
{
    // The window tests find the bar's parts by these names.
    setObjectName(QStringLiteral("filterBar"));
    m_selector->setObjectName(QStringLiteral("filterBarSites"));
    m_selector->setItemDelegate(new CVZComboBoxItemDelegate(m_selector));
    m_selector->setModel(m_items.get());
    m_selector->setFixedWidth(vzfilterbar::kSelectorWidth);
    m_selector->setMaxVisibleItems(vzfilterbar::kSelectorVisibleItems);
    m_selector->setStyleSheet(QString::fromLatin1(vzfilterbar::kSelectorStyle));

    m_countLabel->setObjectName(QStringLiteral("filterBarCount"));
    m_countLabel->setTextFormat(Qt::PlainText);

    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setFixedWidth(vzfilterbar::kNameMinWidth);

    m_headLabel->setAlignment(Qt::AlignCenter);
    m_headLabel->setFixedSize(vzfilterbar::kHeadLabelSize, vzfilterbar::kHeadLabelSize);
    m_headLabel->setPixmap(statusPicture(CVZClerkInfo::StateOffline));
    m_headLabel->setStyleSheet(QString::fromLatin1(vzfilterbar::kHeadLabelStyle));

    m_online = m_menu->addAction(QIcon(QString::fromLatin1(vzfilterbar::kBadgeOnline)),
                                 tr(vzfilterbar::kOnlineText));
    m_busy =
        m_menu->addAction(QIcon(QString::fromLatin1(vzfilterbar::kBadgeBusy)), tr(vzfilterbar::kBusyText));
    m_away =
        m_menu->addAction(QIcon(QString::fromLatin1(vzfilterbar::kBadgeAway)), tr(vzfilterbar::kAwayText));

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(vzfilterbar::kLayoutSpacing);
    layout->setContentsMargins(0, 0, vzfilterbar::kLayoutRightMargin, 0);
    layout->addWidget(m_selector);
    layout->addWidget(m_countLabel);
    layout->addStretch();
    layout->addWidget(m_headLabel);
    layout->addWidget(m_nameLabel);
    m_nameRoom = new QSpacerItem(vzfilterbar::kNameMaxWidth - vzfilterbar::kNameMinWidth, 0,
                                 QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout->addSpacerItem(m_nameRoom);

    connect(m_selector, QOverload<int>::of(&QComboBox::activated), this, &CVZFilterBar::webSiteItemClicked);
    connect(m_menu, &QMenu::triggered, this, &CVZFilterBar::menuItemClick);
    connect(m_headLabel, &CVZLabel::onLabelClicked, this, &CVZFilterBar::showMenu);

    updateCountText();
}

// The selector lets go of its model when the model goes first.
CVZFilterBar::~CVZFilterBar() = default;

void CVZFilterBar::setVisitorCount(int count)
{
    // Asked after every change of a visitor: the text is made again only
    // when a count moved.
    if (count == m_visitorCount)
        return;
    m_visitorCount = count;
    updateCountText();
}

void CVZFilterBar::setTalkingCount(int count)
{
    if (count == m_talkingCount)
        return;
    m_talkingCount = count;
    updateCountText();
}

void CVZFilterBar::setInvitedCount(int count)
{
    if (count == m_invitedCount)
        return;
    m_invitedCount = count;
    updateCountText();
}

void CVZFilterBar::updateCountText()
{
    // One pass over the pattern: no inserted text is read for place markers.
    m_countLabel->setText(
        tr(vzfilterbar::kCountPattern)
            .arg(vzfilterbar::countWord(m_visitorCount), vzfilterbar::countWord(m_talkingCount),
                 vzfilterbar::countWord(m_invitedCount), tr(vzfilterbar::kVisitorsWord),
                 tr(vzfilterbar::kTalkingWord), tr(vzfilterbar::kInvitedWord), tr(vzfilterbar::kPersonWord)));
}

void CVZFilterBar::setClerkHeadInfo(const QString& headPath, int status, const QString& nickName)
{
    const QFontMetrics metrics(m_nameLabel->font());
    const int width = std::clamp(metrics.horizontalAdvance(vzvisitortext::plainLine(nickName)),
                                 vzfilterbar::kNameMinWidth, vzfilterbar::kNameMaxWidth);
    m_nameLabel->setFixedWidth(width);
    m_nameLabel->setText(vzvisitortext::elided(metrics, nickName, width));
    m_nameRoom->changeSize(vzfilterbar::kNameMaxWidth - width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout()->invalidate();

    // Without a head file the stored status stays while the picture follows:
    // the picture's own status decides too, or an off-line clerk would stay
    // pictured on line.
    if ((status == m_status && status == m_pictureStatus) || m_headLabel == nullptr)
        return;
    showHeadPicture(headPath, status);
}

void CVZFilterBar::showHeadPicture(const QString& headPath, int status)
{
    m_pictureStatus = status;
    if (headPath.isEmpty() || !fileExists(headPath)) {
        // The stored path and status stay: the same status repaints next time.
        m_headLabel->setPixmap(statusPicture(status));
        return;
    }
    m_headPath = headPath;
    m_status = status;

    QPixmap head(headPath);
    if (head.isNull()) {
        m_headLabel->setPixmap(statusPicture(status));
        return;
    }
    head = head.scaled(vzfilterbar::kHeadPictureSize, vzfilterbar::kHeadPictureSize, Qt::IgnoreAspectRatio,
                       Qt::FastTransformation);
    QPixmap badge = statusBadge(status);
    if (badge.isNull()) {
        m_headLabel->setPixmap(head);
        return;
    }
    badge = badge.scaled(vzfilterbar::kBadgeSize, vzfilterbar::kBadgeSize, Qt::IgnoreAspectRatio,
                         Qt::FastTransformation);
    {
        QPainter painter(&head);
        painter.drawPixmap(head.width() - badge.width() - vzfilterbar::kBadgeInset,
                           head.height() - badge.height() - vzfilterbar::kBadgeInset, badge);
    }
    m_headLabel->setPixmap(head);
}

QPixmap CVZFilterBar::statusBadge(int status)
{
    switch (status) {
    case CVZClerkInfo::StateOnline:
        return QPixmap(QString::fromLatin1(vzfilterbar::kBadgeOnline));
    case CVZClerkInfo::StateBusy:
        return QPixmap(QString::fromLatin1(vzfilterbar::kBadgeBusy));
    case CVZClerkInfo::StateAway:
        return QPixmap(QString::fromLatin1(vzfilterbar::kBadgeAway));
    default:
        return QPixmap();
    }
}

QPixmap CVZFilterBar::statusPicture(int status) const
{
    switch (status) {
    case CVZClerkInfo::StateOnline:
        return m_skin->pixmap(CVZDataModule::SkinClerkOnline);
    case CVZClerkInfo::StateBusy:
        return m_skin->pixmap(CVZDataModule::SkinClerkBusy);
    case CVZClerkInfo::StateAway:
        return m_skin->pixmap(CVZDataModule::SkinClerkAway);
    default:
        return m_skin->pixmap(CVZDataModule::SkinClerkOffline);
    }
}

int CVZFilterBar::addWebsiteRow(TVZWebsiteRefer website)
{
    const int id = website->id();
    if (m_rows.count(id) != 0)
        return -1;
    const QString name = QString::fromStdString(website->name());
    auto* item = new QStandardItem(vzvisitortext::plainLine(name));
    item->setData(name, WebsiteNameRole);
    item->setData(id, WebsiteIdRole);
    m_items->appendRow(item);
    m_rows.emplace(id, item);
    m_selector->setCurrentIndex(0);
    return 0;
}

int CVZFilterBar::removeWebsiteRow(TVZWebsiteRefer website)
{
    const auto it = m_rows.find(website->id());
    if (it == m_rows.end())
        return -1;
    m_items->removeRow(it->second->row());
    m_rows.erase(it);
    return 0;
}

void CVZFilterBar::clearWebsites()
{
    m_rows.clear();
    m_items->clear();
    m_selector->clear();
}

int CVZFilterBar::updateWebsiteRow(TVZWebsiteRefer website)
{
    const auto it = m_rows.find(website->id());
    if (it == m_rows.end())
        return -1;
    it->second->setData(QString::fromStdString(website->name()), WebsiteNameRole);
    it->second->setData(website->id(), WebsiteIdRole);
    return 0;
}

bool CVZFilterBar::hasWebsiteRow(int websiteId) const
{
    return m_rows.count(websiteId) != 0;
}

int CVZFilterBar::websitePosition(int websiteId) const
{
    const auto it = m_rows.find(websiteId);
    if (it == m_rows.end())
        return -2;
    return static_cast<int>(std::distance(m_rows.begin(), it)) - 1;
}

void CVZFilterBar::webSiteItemClicked(int row)
{
    const QStandardItem* item = m_items->item(row);
    if (item == nullptr)
        return;
    emit webSiteItemActive(item->data(WebsiteIdRole).toInt());
}

void CVZFilterBar::menuItemClick(QAction* action)
{
    if (action == m_online && m_status != CVZClerkInfo::StateOnline)
        emit clerkStatusChange(CVZClerkInfo::StateOnline);
    else if (action == m_busy && m_status != CVZClerkInfo::StateBusy)
        emit clerkStatusChange(CVZClerkInfo::StateBusy);
    else if (action == m_away && m_status != CVZClerkInfo::StateAway)
        emit clerkStatusChange(CVZClerkInfo::StateAway);
}

void CVZFilterBar::showMenu()
{
    if (m_headLabel == nullptr)
        return;
    m_menu->popup(mapToGlobal(QPoint(m_headLabel->x(), m_headLabel->y() + m_headLabel->height())));
}

CVZFilterBar* createFilterBar(QWidget* parent)
{
    return new CVZFilterBar(parent);
}
