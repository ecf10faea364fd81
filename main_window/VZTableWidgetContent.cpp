#include "VZTableWidgetContent.h"

#include "VZSortFilterProxyVisitorModel.h"
#include "VZTableHeaderView.h"
#include "VZTableWidget.h"
#include "VZVisitorTableModel.h"
#include "VZVisitorText.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <numeric>

namespace vztablepanel {

const char* const kStyleSheet =
    "QTableView{border:1px solid #367b9c;}QHeaderView::section{background-color:rgb(248, "
    "248, 248); padding: 6px;border: 1px solid #d8e3ee;}";
// The style sheet's section border and padding, on each side of a label,
// and the least room a label leaves beside the border when it needs the
// padding.
const int kHeaderLabelInset = 1 + 6;
const int kHeaderLeastLabelInset = 1 + 2;
// Room kept on each side of a cell text that is to show whole.
const int kCellTextMargin = 5;
const int kRowHeight = 25;
const int kMargin = 1;
const int kMinimumHeight = 180;
const int kMaximumHeight = 350;
const int kAllWebsites = -1;

// Widths from the name column to the action column, each column's own while
// the table is wide enough for them all and the page titles need no more;
// else the page column gives way or takes what the others do not need.
const std::array<int, 10> kFixedWidths = {90, 62, 180, 64, 92, 118, 190, 90, 74, 125};
const int kFirstFixedColumn = CVZVisitorTableModel::ColumnName;
const int kPageIndex = CVZVisitorTableModel::ColumnPage - kFirstFixedColumn;
const int kActionsIndex = CVZVisitorTableModel::ColumnActions - kFirstFixedColumn;

// The widths of the fixed columns in `available` pixels: each its given
// width; what is left first to the columns whose texts need more (all they
// need when it suffices, else in proportion to their need), the rest to the
// page column. A page column that then shows less than its texts need takes
// the width the other columns do not need for theirs (in proportion to what
// each can spare; the action column keeps its width, which its buttons
// need), so that a narrow table cuts the page titles last; short of room
// even so, it shrinks down to `least`.
std::array<int, 10> shareWidths(int available, const std::array<int, 10>& needed, int least)
{
    std::array<int, 10> widths = kFixedWidths;
    const int spare = available - std::accumulate(kFixedWidths.begin(), kFixedWidths.end(), 0);
    if (spare <= 0) {
        widths[kPageIndex] += spare;
    } else {
        std::array<int, 10> missing{};
        for (size_t i = 0; i < widths.size(); ++i)
            missing[i] = std::max(0, needed[i] - widths[i]);
        const int allMissing = std::accumulate(missing.begin(), missing.end(), 0);
        for (size_t i = 0; i < widths.size(); ++i) {
            const int extra =
                allMissing <= spare ? missing[i] : int(int64_t(spare) * missing[i] / allMissing);
            widths[i] += extra;
        }
        widths[kPageIndex] += available - std::accumulate(widths.begin(), widths.end(), 0);
    }

    const int wanted = std::max(least, needed[kPageIndex]) - widths[kPageIndex];
    if (wanted > 0) {
        std::array<int, 10> surplus{};
        for (size_t i = 0; i < widths.size(); ++i) {
            const bool gives = i != size_t(kPageIndex) && i != size_t(kActionsIndex);
            surplus[i] = gives ? std::max(0, widths[i] - needed[i]) : 0;
        }
        const int allSurplus = std::accumulate(surplus.begin(), surplus.end(), 0);
        const int taken = std::min(wanted, allSurplus);
        int given = 0;
        for (size_t i = 0; i < widths.size() && taken > 0; ++i) {
            const int give = int(int64_t(taken) * surplus[i] / allSurplus);
            widths[i] -= give;
            surplus[i] -= give;
            given += give;
        }
        // What the rounding left, a pixel at a time from the columns that
        // still can spare one (they spare at least that much between them).
        for (size_t i = 0; given < taken; i = (i + 1) % widths.size()) {
            if (surplus[i] > 0) {
                --widths[i];
                --surplus[i];
                ++given;
            }
        }
        widths[kPageIndex] += given;
    }
    widths[kPageIndex] = std::max(least, widths[kPageIndex]);
    return widths;
}

} // namespace vztablepanel

CVZTableWidgetContent::CVZTableWidgetContent(QWidget* parent)
    : QFrame(parent), m_table(createVisitorTable(this)), m_model(new CVZVisitorTableModel(this)),
      m_proxy(new CVZSortFilterProxyVisitorModel(this)), m_header(new CVZTableHeaderView(Qt::Horizontal))
{
    setObjectName(QStringLiteral("visitorTableFrame"));
    m_table->setObjectName(QStringLiteral("visitorTable"));
    m_proxy->setSourceModel(m_model);
    m_proxy->setDynamicSortFilter(true);

    m_table->setStyleSheet(QString::fromLatin1(vztablepanel::kStyleSheet));

    m_model->setHeaderLabels({tr("类型"), tr("渠道"), tr("访客姓名"), tr("访问次数"), tr("地域(IP)"),
                              tr("停留时间"), tr("最后活动时间"), tr("来源(来源词)"), tr("正在浏览页面"),
                              tr("最后接待客服"), tr("接待客服"), tr("操作"), tr("网站ID")});

    m_header->setLabelInsets(vztablepanel::kHeaderLabelInset, vztablepanel::kHeaderLeastLabelInset);
    m_table->setHorizontalHeader(m_header);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    m_table->verticalHeader()->setVisible(false);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->setDefaultSectionSize(vztablepanel::kRowHeight);
    m_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_table->setModel(m_proxy);

    header->setSectionResizeMode(CVZVisitorTableModel::ColumnType, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(CVZVisitorTableModel::ColumnChannel, QHeaderView::ResizeToContents);
    int column = vztablepanel::kFirstFixedColumn;
    for (int width : vztablepanel::kFixedWidths) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        m_table->setColumnWidth(column++, width);
    }
    m_table->setColumnHidden(CVZVisitorTableModel::ColumnWebsite, true);
    header->setStretchLastSection(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(vztablepanel::kMargin, vztablepanel::kMargin, vztablepanel::kMargin,
                               vztablepanel::kMargin);
    layout->setSpacing(0);
    layout->addWidget(m_table);

    connect(m_table, &CVZTableWidget::inviteVisitorChat, this, &CVZTableWidgetContent::inviteVisitor);
    connect(m_table, &CVZTableWidget::activeVisitorChatting, this, &CVZTableWidgetContent::activeVisitor);
    connect(m_table, &QAbstractItemView::doubleClicked, this, &CVZTableWidgetContent::onDoubleClicked);

    setMinimumHeight(vztablepanel::kMinimumHeight);
    setMaximumHeight(vztablepanel::kMaximumHeight);

    m_fitTimer.setSingleShot(true);
    m_fitTimer.setInterval(0);
    connect(&m_fitTimer, &QTimer::timeout, this, &CVZTableWidgetContent::fitColumns);
    const auto fitLater = [this]() { m_fitTimer.start(); };
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, fitLater);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, fitLater);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, fitLater);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, fitLater);
    connect(m_proxy, &QAbstractItemModel::dataChanged, this,
            [this, fitLater](const QModelIndex& from, const QModelIndex& to) {
                // The stay column's tick changes no width, nor does a row
                // out of sight: the widths follow the rows in sight.
                if (from.column() == CVZVisitorTableModel::ColumnStay &&
                    to.column() == CVZVisitorTableModel::ColumnStay)
                    return;
                const int top = m_table->rowAt(0);
                int bottom = m_table->rowAt(m_table->viewport()->height() - 1);
                if (bottom < 0)
                    bottom = m_proxy->rowCount() - 1;
                if (top >= 0 && to.row() >= top && from.row() <= bottom)
                    fitLater();
            });
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, fitLater);
    connect(header, &QHeaderView::sectionResized, this, [fitLater](int logical) {
        // The icon columns fit their pictures; the others are set here.
        if (logical < vztablepanel::kFirstFixedColumn)
            fitLater();
    });
    m_table->viewport()->installEventFilter(this);
}

QSize CVZTableWidgetContent::sizeHint() const
{
    return QSize(QFrame::sizeHint().width(), vztablepanel::kMaximumHeight);
}

bool CVZTableWidgetContent::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QFrame::eventFilter(watched, event);
}

int CVZTableWidgetContent::widthNeeded(int column) const
{
    int needed = m_header->labelWidthNeeded(m_model->headerData(column, Qt::Horizontal).toString());
    // The rows in sight are read through the panel's own proxy only.
    if (column == CVZVisitorTableModel::ColumnActions || m_table->model() != m_proxy ||
        m_proxy->rowCount() == 0)
        return needed;
    const int top = std::max(0, m_table->rowAt(0));
    int bottom = m_table->rowAt(m_table->viewport()->height() - 1);
    if (bottom < 0 || bottom >= m_proxy->rowCount())
        bottom = m_proxy->rowCount() - 1;
    const QFontMetrics metrics(m_table->font());
    for (int row = top; row <= bottom; ++row) {
        const TVZVisitorRefer visitor = m_model->visitorAt(m_proxy->mapToSource(m_proxy->index(row, 0)));
        const QString text = vzvisitortext::plainLine(m_model->cellText(visitor, column));
        needed = std::max(needed, metrics.horizontalAdvance(text) + 2 * vztablepanel::kCellTextMargin);
    }
    return needed;
}

void CVZTableWidgetContent::fitColumns()
{
    m_fitTimer.stop();
    int available = m_table->viewport()->width();
    for (int column = 0; column < vztablepanel::kFirstFixedColumn; ++column) {
        if (!m_table->isColumnHidden(column))
            available -= m_header->sectionSize(column);
    }
    std::array<int, vztablepanel::kFixedWidths.size()> needed{};
    for (size_t i = 0; i < needed.size(); ++i)
        needed[i] = widthNeeded(vztablepanel::kFirstFixedColumn + int(i));
    const auto widths = vztablepanel::shareWidths(available, needed, m_header->minimumSectionSize());
    for (size_t i = 0; i < widths.size(); ++i) {
        const int column = vztablepanel::kFirstFixedColumn + int(i);
        if (m_header->sectionSize(column) != widths[i])
            m_header->resizeSection(column, widths[i]);
    }
}

void CVZTableWidgetContent::webSiteFilter(int websiteId)
{
    m_proxy->setWebsiteFilter(
        websiteId == vztablepanel::kAllWebsites ? CVZSortFilterProxyVisitorModel::kAllWebsites : websiteId);
}

void CVZTableWidgetContent::onDoubleClicked(const QModelIndex& index)
{
    if (!m_model || !index.isValid())
        return;
    const TVZVisitorRefer visitor = m_model->visitorAt(m_proxy->mapToSource(index));
    if (visitor->key().id != -1 && visitor->key().kind != CVZContact::KindNone)
        emit addUnReadVisitor(visitor, 0);
}

CVZTableWidgetContent* createVisitorTableFrame(QWidget* parent)
{
    return new CVZTableWidgetContent(parent);
}
