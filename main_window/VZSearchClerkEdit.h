#pragma once
// The transfer dialog's search field: while it holds a text, a pop-up under
// it lists the clerks whose nick name or name contains that text (literally,
// in any letter case). Choosing one (mouse, or Return on the current row)
// puts its name into the field and emits sigSelectIndex with the clerk's
// index in the clerk model; emptying the field emits sigClearSelectIndex.
// The pop-up is a tool-tip window; the field keeps the keyboard focus and
// steers the pop-up with Up, Down, Return and Escape.
//
// Owned by its Qt parent (the dialog), which sets the clerk model once; the
// pop-up, the filter and the painter belong to the field. GUI thread only.

#include "VZSearchLineEdit.h"

#include <QModelIndex>

class CVZClerkSortFilterModel;
class CVZTransferClerkListDataModule;
class CVZTransferClerkListDelegate;
class QListView;

class CVZSearchClerkEdit : public CVZSearchLineEdit
{
    Q_OBJECT
public:
    // Rows shown before the pop-up scrolls, and its height then.
    static constexpr int kVisibleRows = 7;
    static constexpr int kRowHeight = 26;
    static constexpr int kFrameHeight = 6;
    static constexpr int kScrollingHeight = 214;

    explicit CVZSearchClerkEdit(QWidget* parent = nullptr);
    ~CVZSearchClerkEdit() override;

    void setClerkModel(CVZTransferClerkListDataModule* model);
    // Places a shown pop-up under the field again (after the dialog moved).
    void movePopup();

    QListView* popup() const { return m_popup; }
    CVZClerkSortFilterModel* filterModel() const { return m_filter; }

signals:
    void sigSelectIndex(const QModelIndex& index);
    void sigClearSelectIndex();

public slots:
    void onCompleterText(const QString& text);
    void onCompleteTextIndex(const QModelIndex& index);
    void onSearchButtonClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPoint popupPosition() const;

    QListView* m_popup = nullptr;                           // owned
    CVZClerkSortFilterModel* m_filter = nullptr;            // owned
    CVZTransferClerkListDataModule* m_clerkModel = nullptr; // the dialog's
    CVZTransferClerkListDelegate* m_delegate = nullptr;     // owned
};
