#pragma once
// The client's combo box and the three item painters its lists use: text
// rows, icon rows, and the login window's saved accounts with a delete cross.
// The login painter removes a row whose cross is pressed and has the
// account forgotten through the remover the program installs at start (the
// application core's saved-account list). Owned by their Qt parents; GUI thread.

#include <QComboBox>
#include <QItemDelegate>
#include <QStyleOptionComboBox>

#include <functional>
#include <string>

// A current text wider than the box ends in "…" instead of being cut at
// the box's edge.
class CVZComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // The current text as the closed box shows it.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The current text elided to the box's text field.
    QString shownText(const QStyleOptionComboBox& option) const;
};

CVZComboBox* createComboBox(QWidget* parent);

class CVZComboBoxItemDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    using QItemDelegate::QItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // Paints a text row whose text box ends rightInset pixels before the row's end.
    static void paintTextRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                             int rightInset);
};

class CVZComboBoxIconItemDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    using QItemDelegate::QItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CVZComboboxLoginItemDelegate : public CVZComboBoxItemDelegate
{
    Q_OBJECT
public:
    // Forgets a saved account (UTF-8, blanks trimmed); the program installs
    // the application core's. Without one the row still goes.
    using AccountRemover = std::function<void(const std::string& account)>;
    static void setAccountRemover(AccountRemover remover);

    explicit CVZComboboxLoginItemDelegate(QComboBox* owner);

    // The cross of a row, corners included.
    static QRect crossRect(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QComboBox* m_owner; // the parent
};
