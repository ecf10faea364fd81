#include "VZAttentionProductPanel.h"

#include "VZOnlineClerkMainWindow.h"
#include "VZProductListModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPalette>

#include <algorithm>

namespace vzproductpanel {

const char* const kHeaderText = "关注产品";
// As the card's field captions.
const char* const kHeaderFormat = "<font color=\"#256580\">%1</font>";
const QColor kBackground(234, 240, 243);
constexpr int kMarginLeft = 3;
constexpr int kMarginTop = 5;
constexpr int kMarginBottom = 3;
constexpr int kSpacing = 3;
// The card's check boxes and editor frame.
const char* const kListStyle =
    "QListView{border: 1px solid #81a1b6;background: white;}QListView::indicator:unchecked{image: "
    "url(:/Skins/checkbox2_normal.png);}QListView::indicator:unchecked:hover{image: "
    "url(:/Skins/checkbox2_over.png);}QListView::indicator:checked{image: url(:/Skins/checkbox2_check.png);}";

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
    // Narrower where the caption column is wider (a longer language): the
    // list keeps its margin to the window's border.
    m_listView->setMaximumWidth(kListWidth);
    m_listView->setMinimumWidth(0);
    m_model = CVZProductListModel::instance(this);
    m_listView->setModel(m_model);

    m_headerLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(kMarginLeft, kMarginTop, CVZAttentionProductPanel::kMarginRight, kMarginBottom);
    m_row->setSpacing(kSpacing);
    m_row->addWidget(m_headerLabel, 0, Qt::AlignRight | Qt::AlignTop);
    // Up to its width, before the stretch alignColumns adds after it.
    m_row->addWidget(m_listView, 1);
    setFixedHeight(kHeight);
    setStyleSheet(CVZOnlineClerkMainWindow::scrollBarStyleSheet() + QString::fromLatin1(kListStyle));
}

void CVZAttentionProductPanel::alignColumns(int captionRight, int listLeft)
{
    using namespace vzproductpanel;
    // A caption wider than the form's caption column takes the margin
    // before it.
    const int captionWidth = std::max(captionRight - kMarginLeft, m_headerLabel->sizeHint().width());
    const int left = captionRight - captionWidth;
    if (left < 0 || listLeft < captionRight)
        return; // the strip's own layout then
    m_row->setContentsMargins(left, kMarginTop, CVZAttentionProductPanel::kMarginRight, kMarginBottom);
    m_headerLabel->setFixedWidth(captionWidth);
    m_row->setSpacing(listLeft - captionRight);
    // The list keeps its width; what it leaves lies after it.
    if (m_row->count() == 2)
        m_row->addStretch();
    m_row->activate();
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
