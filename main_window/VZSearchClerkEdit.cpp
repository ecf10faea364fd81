#include "VZSearchClerkEdit.h"

#include "VZClerkSortFilterModel.h"
#include "VZTransferClerkListDataModule.h"
#include "VZTransferClerkListDelegate.h"

#include <QKeyEvent>
#include <QListView>

CVZSearchClerkEdit::CVZSearchClerkEdit(QWidget* parent) : CVZSearchLineEdit(parent)
{
    m_popup = new QListView(this);
    m_popup->setWindowFlags(Qt::ToolTip);
    m_popup->setFocusPolicy(Qt::NoFocus);
    m_popup->setFocusProxy(this);
    m_popup->setMouseTracking(true);
    m_popup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_popup->setSelectionMode(QAbstractItemView::SingleSelection);
    m_popup->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_popup->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_popup->setUniformItemSizes(true);
    m_popup->hide();

    m_filter = new CVZClerkSortFilterModel(this);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_delegate = new CVZTransferClerkListDelegate(this);
    m_popup->setItemDelegate(m_delegate);

    connect(this, &CVZSearchLineEdit::searchButtonClicked, this, &CVZSearchClerkEdit::onSearchButtonClick);
    connect(this, &QLineEdit::textChanged, this, &CVZSearchClerkEdit::onCompleterText);
    connect(m_popup, &QListView::clicked, this, &CVZSearchClerkEdit::onCompleteTextIndex);
}

CVZSearchClerkEdit::~CVZSearchClerkEdit()
{
    // The pop-up first: it still shows the filter through the painter.
    delete m_popup;
    delete m_filter;
    delete m_delegate;
}

void CVZSearchClerkEdit::setClerkModel(CVZTransferClerkListDataModule* model)
{
    m_clerkModel = model;
    m_filter->setSourceModel(model);
    m_popup->setModel(m_filter);
}

QPoint CVZSearchClerkEdit::popupPosition() const
{
    return mapToGlobal(QPoint(0, height() + 1));
}

void CVZSearchClerkEdit::onCompleterText(const QString& text)
{
    if (text.isEmpty()) {
        emit sigClearSelectIndex();
        m_popup->hide();
        return;
    }
    m_filter->setFilterFixedString(text);
    const int count = m_filter->rowCount();
    if (count == 0) {
        m_popup->hide();
        return;
    }
    m_popup->setFixedHeight(count <= kVisibleRows ? count * kRowHeight + kFrameHeight : kScrollingHeight);
    m_popup->setFixedWidth(width());
    m_popup->move(popupPosition());
    m_popup->show();
}

void CVZSearchClerkEdit::onCompleteTextIndex(const QModelIndex& index)
{
    if (!index.isValid()) {
        return;
    }
    // Read before the text changes: setting it filters again.
    const QModelIndex source = m_filter->mapToSource(index);
    const QPersistentModelIndex chosen(source);
    setText(index.data(RoleClerkName).toString());
    m_popup->hide();
    if (chosen.isValid()) {
        emit sigSelectIndex(chosen);
    }
}

void CVZSearchClerkEdit::onSearchButtonClick()
{
    if (!text().isEmpty()) {
        onCompleterText(text());
    }
}

void CVZSearchClerkEdit::movePopup()
{
    if (m_popup->isVisible()) {
        m_popup->move(popupPosition());
    }
}

void CVZSearchClerkEdit::keyPressEvent(QKeyEvent* event)
{
    if (!m_popup->isVisible()) {
        CVZSearchLineEdit::keyPressEvent(event);
        return;
    }
    const int rows = m_filter->rowCount();
    const int current = m_popup->currentIndex().isValid() ? m_popup->currentIndex().row() : -1;
    switch (event->key()) {
    case Qt::Key_Escape:
        m_popup->hide();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_popup->currentIndex().isValid()) {
            onCompleteTextIndex(m_popup->currentIndex());
        }
        return;
    case Qt::Key_Up:
        if (rows > 0) {
            m_popup->setCurrentIndex(m_filter->index(current <= 0 ? rows - 1 : current - 1, 0));
        }
        return;
    case Qt::Key_Down:
        if (rows > 0) {
            m_popup->setCurrentIndex(
                m_filter->index(current < 0 || current >= rows - 1 ? 0 : current + 1, 0));
        }
        return;
    default:
        m_popup->hide();
        CVZSearchLineEdit::keyPressEvent(event);
        return;
    }
}
