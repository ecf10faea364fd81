#pragma once
// The visitor card's strip headed 关注产品: the company's products, each
// with a check box, from the process-wide product model. The operations
// forward to the model; a panel whose model went with an earlier panel takes
// the new one. The header label and the list are children of the panel.
// GUI thread only.

#include "VZRecords.h"

#include <QFrame>

#include <vector>

class CVZProductListModel;
class QHBoxLayout;
class QLabel;
class QListView;

class CVZAttentionProductPanel : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kHeight = 100;
    static constexpr int kListWidth = 420;
    // Between the list and the window's right border.
    static constexpr int kMarginRight = 5;

    explicit CVZAttentionProductPanel(QWidget* parent = nullptr);

    void clear();
    void setProducts(const std::vector<CVZProduct>& company, const std::vector<CVZProduct>& visitor);
    // The products checked for the visitor (owned by the model).
    std::vector<CVZProduct>* checkedProducts();

    // Lines the strip up with the form above it: the caption's right edge at
    // captionRight and the list's left edge at listLeft (panel coordinates).
    void alignColumns(int captionRight, int listLeft);

    CVZProductListModel* model();
    QListView* listView() const { return m_listView; }
    QLabel* headerLabel() const { return m_headerLabel; }

private:
    QHBoxLayout* m_row = nullptr;
    QLabel* m_headerLabel = nullptr;
    QListView* m_listView = nullptr;
    CVZProductListModel* m_model = nullptr; // the process-wide model, not owned
};
