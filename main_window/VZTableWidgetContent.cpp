#include "VZTableWidgetContent.h"

#include "VZSortFilterProxyVisitorModel.h"
#include "VZTableWidget.h"
#include "VZVisitorTableModel.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace vztablepanel {

const char* const kStyleSheet =
    "QTableView{border:1px solid #367b9c;}QHeaderView::section{background-color:rgb(248, "
    "248, 248); padding: 6px;border: 1px solid #d8e3ee;}";
const int kRowHeight = 25;
const int kMargin = 1;
const int kMinimumHeight = 180;
const int kMaximumHeight = 350;
const int kAllWebsites = -1;

// Fixed widths from the name column to the action column; the page column
// stretches beyond its width.
const int kFixedWidths[] = {90, 62, 180, 64, 92, 118, 190, 90, 74, 125};
const int kFirstFixedColumn = CVZVisitorTableModel::ColumnName;

} // namespace vztablepanel

CVZTableWidgetContent::CVZTableWidgetContent(QWidget* parent)
    : QFrame(parent), m_table(createVisitorTable(this)), m_model(new CVZVisitorTableModel(this)),
      m_proxy(new CVZSortFilterProxyVisitorModel(this))
{
    setObjectName(QStringLiteral("visitorTableFrame"));
    m_table->setObjectName(QStringLiteral("visitorTable"));
    m_proxy->setSourceModel(m_model);
    m_proxy->setDynamicSortFilter(true);

    m_table->setStyleSheet(QString::fromLatin1(vztablepanel::kStyleSheet));

    m_model->setHeaderLabels({tr("类型"), tr("渠道"), tr("访客姓名"), tr("访问次数"), tr("地域(IP)"),
                              tr("停留时间"), tr("最后活动时间"), tr("来源(来源词)"), tr("正在浏览页面"),
                              tr("最后接待客服"), tr("接待客服"), tr("操作"), tr("网站ID")});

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
    for (int width : vztablepanel::kFixedWidths)
        m_table->setColumnWidth(column++, width);
    m_table->setColumnHidden(CVZVisitorTableModel::ColumnWebsite, true);
    header->setSectionResizeMode(CVZVisitorTableModel::ColumnPage, QHeaderView::Stretch);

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
