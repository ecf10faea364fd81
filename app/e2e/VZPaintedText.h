#pragma once
// What an item view's delegate draws as text into one cell, read back by
// painting the cell into a device that keeps only the text: a test reads
// what the clerk sees (the action buttons' words included) for any view and
// delegate, without asking the model for roles it may not answer. GUI thread.

#include <QString>

class QAbstractItemView;
class QModelIndex;
class QPoint;
class QWidget;

namespace vzapp {

// The cell's texts top down and left to right; text drawn in one run
// stays together, separate runs (two buttons) are joined by a space.
// Marks that only steer the direction are left out.
QString paintedText(QAbstractItemView& view, const QModelIndex& index);
// Where in the view's viewport the delegate draws text in the cell (the
// middle of the first run that holds it): a click there hits what shows it,
// a button the delegate draws included. False when the cell shows no such text.
bool paintedTextPoint(QAbstractItemView& view, const QModelIndex& index, const QString& text, QPoint& at);
// What a widget and its children draw as text (a menu row, a button that
// paints its own words), read the same way.
QString paintedText(QWidget& widget);

} // namespace vzapp
