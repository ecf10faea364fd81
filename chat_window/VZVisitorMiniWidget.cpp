#include "VZVisitorMiniWidget.h"

#include "VZRecords.h"
#include "VZTimer.h"
#include "VZVisitorKinds.h"
#include "VZVisitorText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const kMiniCardStyle =
    "CVZVisitorMiniWidget{border-width: 2px;border-image: url(:/Skins/minicard_bkg.png) 2 2 2 2 stretch "
    "stretch;}";
// The border image's width on each side; the rows are cut inside it.
constexpr int kMiniCardBorder = 2;
// Thirteen lines fill the fixed card: they keep the desktop's small size
// whatever the default font is.
constexpr int kMiniCardTextPixelSize = 12;
const char* const kMiniCardHeader = "<b>%1</b>(%2)";
const char* const kMiniCardHeaderIdOnly = "<b>%1</b>";
const char* const kMiniCardRow = "%2 %1";
const char* const kMiniCardKeyword = "%1(%2)";

const char* const kMiniCardCaptions[CVZVisitorMiniWidget::RowCount] = {
    QT_TRANSLATE_NOOP("CVZVisitorMiniWidget", "访客ID:"),
    QT_TRANSLATE_NOOP("CVZVisitorMiniWidget", "会员名:"),
    QT_TRANSLATE_NOOP("CVZVisitorMiniWidget", "姓名:"),
    QT_TRANSLATE_NOOP("CVZVisitorMiniWidget", "电话:"),
    QT_TRANSLATE_NOOP("CVZVisitorMiniWidget", "对话次数:"),
    QT_TRANSLATE_NOOP("CVZVisitorMiniWidget", "访问次数:"),
    QT_TRANSLATE_NOOP("CVZVisitorMiniWidget", "拒绝次数:"),
    QT_TRANSLATE_NOOP("CVZVisitorMiniWidget", "地域:"),
    QT_TRANSLATE_NOOP("CVZVisitorMiniWidget", "IP地址:"),
    QT_TRANSLATE_NOOP("CVZVisitorMiniWidget", "来源:"),
    QT_TRANSLATE_NOOP("CVZVisitorMiniWidget", "来源词:"),
};

const char* miniCardKindText(int identity)
{
    switch (identity) {
    case IdentityNew:
        return QT_TRANSLATE_NOOP("CVZVisitorMiniWidget", "新访客");
    case IdentityReturning:
        return QT_TRANSLATE_NOOP("CVZVisitorMiniWidget", "旧访客");
    case IdentityPurpose:
        return QT_TRANSLATE_NOOP("CVZVisitorMiniWidget", "意向访客");
    case IdentityVip:
        return QT_TRANSLATE_NOOP("CVZVisitorMiniWidget", "会员");
    default:
        return nullptr;
    }
}

} // namespace

class CVZVisitorMiniWidget::CHideTimer : public CVZTimer
{
public:
    explicit CHideTimer(CVZVisitorMiniWidget* owner) : m_owner(owner) {}
    void onTimer() override { m_owner->onTimeOutEvent(); }

private:
    CVZVisitorMiniWidget* m_owner; // owns this timer
};

CVZVisitorMiniWidget::CVZVisitorMiniWidget(QWidget* parent)
    : QFrame(parent), m_header(new QLabel(this)), m_separator(new QLabel(this)),
      m_timer(std::make_unique<CHideTimer>(this))
{
    setObjectName(QStringLiteral("visitorMiniCard"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Like the arrival box, the card never takes the focus from the clerk's work.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);

    QFont textFont = font();
    textFont.setPixelSize(kMiniCardTextPixelSize);
    m_header->setFont(textFont);
    m_header->setObjectName(QStringLiteral("visitorMiniHeader"));
    m_header->setTextFormat(Qt::RichText);
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFixedHeight(kSeparatorHeight);
    m_header->setMinimumHeight(QFontMetrics(textFont).height());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(rowSpacing(QFontMetrics(textFont).height()));
    layout->addWidget(m_header);
    layout->addWidget(m_separator);
    for (int row = 0; row < RowCount; ++row) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("visitorMiniRow%1").arg(row));
        // Visitor texts: never markup.
        label->setTextFormat(Qt::PlainText);
        label->setFont(textFont);
        // A long text is cut to the card; it never widens it.
        label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
        label->setText(tr(kMiniCardCaptions[row]));
        // Never squeezed below a line: descenders and underscores stay whole.
        label->setMinimumHeight(label->fontMetrics().height());
        m_rows[static_cast<size_t>(row)] = label;
        layout->addWidget(label);
    }

    setStyleSheet(QString::fromLatin1(kMiniCardStyle));
    setFixedSize(kWidth, kHeight);
}

CVZVisitorMiniWidget::~CVZVisitorMiniWidget() = default;

int CVZVisitorMiniWidget::rowSpacing(int lineHeight)
{
    // The header, the separator and the eleven rows share the fixed height;
    // the gaps take what whole lines leave, at most the usual spacing.
    const int lines = RowCount + 1;
    const int gaps = RowCount + 1;
    const int left = kHeight - 2 * kMargin - lines * lineHeight - kSeparatorHeight;
    return std::max(0, std::min(kSpacing, left / gaps));
}

void CVZVisitorMiniWidget::setVisitor(TVZVisitorRefer visitor)
{
    // Never shows one visitor's data while it is filled with another's.
    if (m_visitor->key() != visitor->key())
        hide();
    if (visitor->key().kind != CVZContact::KindNone)
        m_visitor = std::move(visitor);
    refresh();
}

void CVZVisitorMiniWidget::refresh()
{
    const CVZVisitor& v = *m_visitor;
    const QString id = QString::number(v.key().id);
    if (const char* kind = miniCardKindText(v.identity()))
        m_header->setText(QString::fromLatin1(kMiniCardHeader).arg(id, tr(kind)));
    else if (v.key().kind != CVZContact::KindNone)
        // A visitor of no known kind: the id alone, never the previous
        // visitor's id and kind above this visitor's rows.
        m_header->setText(QString::fromLatin1(kMiniCardHeaderIdOnly).arg(id));

    const std::string keyword = v.keyword();
    setRow(RowVisitorId, id);
    setRow(RowMemberName, vzvisitortext::plainLine(v.memberName()));
    setRow(RowName, vzvisitortext::plainLine(v.name()));
    setRow(RowTelephone, vzvisitortext::plainLine(v.telephone()));
    setRow(RowChatTimes, QString::number(v.chatTimes()));
    setRow(RowVisitTimes, QString::number(v.visitTimes()));
    setRow(RowRefuseCount, QString::number(v.refuseCount()));
    setRow(RowArea, vzvisitortext::plainLine(v.area()));
    setRow(RowIp, vzvisitortext::plainLine(v.visitorIp()));
    setRow(RowReferrer, vzvisitortext::readableUrl(v.referrer()));
    // The visitor manager keeps the visit record's keyword count there.
    setRow(RowKeyword, keyword.empty()
                           ? QString()
                           : QString::fromLatin1(kMiniCardKeyword)
                                 .arg(vzvisitortext::plainLine(keyword), QString::number(v.visitRecordId())));
}

void CVZVisitorMiniWidget::setRow(int row, const QString& value)
{
    QLabel* label = m_rows.at(static_cast<size_t>(row));
    const QString text = QString::fromLatin1(kMiniCardRow).arg(value, tr(kMiniCardCaptions[row]));
    const int width = kWidth - 2 * (kMargin + kMiniCardBorder);
    label->setText(vzvisitortext::elided(label->fontMetrics(), text, width));
}

void CVZVisitorMiniWidget::moveNextTo(const QPoint& point)
{
    const int x = point.x() - width() > 0 ? point.x() - width() : point.x();
    const int y = point.y() - height() > 0 ? point.y() - height() : point.y();
    move(x, y);
}

void CVZVisitorMiniWidget::startHideTimer(int ms)
{
    if (m_timer->start(static_cast<unsigned>(ms)))
        m_countdownMs = ms;
}

void CVZVisitorMiniWidget::stopTimer()
{
    m_timer->stop();
    m_countdownMs = 0;
}

void CVZVisitorMiniWidget::onTimeOutEvent()
{
    stopTimer();
    hide();
}

void CVZVisitorMiniWidget::enterEvent(QEvent* event)
{
    stopTimer();
    QFrame::enterEvent(event);
}

void CVZVisitorMiniWidget::leaveEvent(QEvent* event)
{
    startHideTimer(kLeaveHideMs);
    QFrame::leaveEvent(event);
}
