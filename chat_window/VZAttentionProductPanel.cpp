#include "VZAttentionProductPanel.h"

#include "VZOnlineClerkMainWindow.h"
#include "VZProductListModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPalette>

namespace vzproductpanel {

const char* const kHeaderText = "关注产品";
const char* const kHeaderFormat = "<font color=\"#256580\"><b>%1</b></font>";
const QColor kBackground(234, 240, 243);
constexpr int kMarginLeft = 3;
constexpr int kMarginTop = 5;
constexpr int kMarginRight = 5;
constexpr int kMarginBottom = 3;
constexpr int kSpacing = 3;

} // namespace vzproductpanel

CVZAttentionProductPanel::CVZAttentionProductPanel(QWidget* parent) : QFrame(parent)
{
    using namespace vzproductpanel;
    setObjectName(QStringLiteral("attentionProductPanel"));
    QPalette colours = palette();
    colours.setColor(QPalette::All, QPalette::Window, kBackground);
    setPalette(colours);
    setAutoFillBackground(true);

    m_headerLabel = new QLabel(QString::fromUtf8(kHeaderFormat).arg(tr(kHeaderText)), this);
    m_headerLabel->setTextFormat(Qt::RichText);
    m_listView = new QListView(this);
    m_listView->setObjectName(QStringLiteral("attentionProductList"));
    m_listView->setFixedWidth(kListWidth);
    m_model = CVZProductListModel::instance(this);
    m_listView->setModel(m_model);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom);
    row->setSpacing(kSpacing);
    row->addWidget(m_headerLabel, 0, Qt::AlignRight | Qt::AlignTop);
    row->addWidget(m_listView);
    setFixedHeight(kHeight);
    setStyleSheet(CVZOnlineClerkMainWindow::scrollBarStyleSheet());
}

CVZProductListModel* CVZAttentionProductPanel::model()
{
    CVZProductListModel* current = CVZProductListModel::instance(this);
    if (current != m_model || m_listView->model() != current) {
        m_model = current;
        m_listView->setModel(current);
    }
    return m_model;
}

void CVZAttentionProductPanel::clear()
{
    model()->clear();
}

void CVZAttentionProductPanel::setProducts(const std::vector<CVZProduct>& company,
                                           const std::vector<CVZProduct>& visitor)
{
    model()->setProducts(company, visitor);
}

std::vector<CVZProduct>* CVZAttentionProductPanel::checkedProducts()
{
    return model()->checkedProductsPointer();
}
