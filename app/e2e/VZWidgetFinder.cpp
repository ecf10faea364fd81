#include "VZWidgetFinder.h"

#include "VZChatWindowCommands.h"
#include "VZInputCommands.h"
#include "VZPaintedText.h"
#include "VZPopupCommands.h"
#include "VZRealWindowCommands.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace vzapp {

namespace {

std::vector<QWidget*> shownTopLevels()
{
    std::vector<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            out.push_back(w);
    }
    return out;
}

// The view's order of its model's rows (or columns): a table's header may
// have moved sections; hidden ones are left out.
std::vector<int> shownSections(const QHeaderView* header, int count,
                               bool (*hidden)(const QAbstractItemView&, int), const QAbstractItemView& view)
{
    std::vector<int> out;
    for (int visual = 0; visual < count; ++visual) {
        const int logical = header != nullptr ? header->logicalIndex(visual) : visual;
        if (logical >= 0 && !hidden(view, logical))
            out.push_back(logical);
    }
    return out;
}

bool rowHidden(const QAbstractItemView& view, int row)
{
    const auto* table = qobject_cast<const QTableView*>(&view);
    return table != nullptr && table->isRowHidden(row);
}

bool columnHidden(const QAbstractItemView& view, int column)
{
    const auto* table = qobject_cast<const QTableView*>(&view);
    return table != nullptr && table->isColumnHidden(column);
}

} // namespace

QWidget* CVZWidgetFinder::find(const std::string& objectName)
{
    const QString name = QString::fromStdString(objectName);
    for (QWidget* top : shownTopLevels()) {
        if (top->objectName() == name)
            return top;
        for (QWidget* child : top->findChildren<QWidget*>(name)) {
            if (child->isVisible())
                return child;
        }
    }
    // A widget the window leaves unnamed, by its class.
    const QByteArray className = name.toLatin1();
    for (QWidget* top : shownTopLevels()) {
        for (QWidget* child : top->findChildren<QWidget*>()) {
            if (child->isVisible() && child->objectName().isEmpty() &&
                className == child->metaObject()->className())
                return child;
        }
    }
    return nullptr;
}

bool CVZWidgetFinder::click(const std::string& objectName)
{
    QWidget* widget = find(objectName);
    if (widget == nullptr)
        return false;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->click();
        return true;
    }
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre.toPoint()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre.toPoint()),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
    return true;
}

bool CVZWidgetFinder::text(const std::string& objectName, std::string& out)
{
    QWidget* widget = find(objectName);
    if (widget == nullptr)
        return false;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget))
        text = label->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        text = edit->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        text = button->text();
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        text = combo->currentText();
    else if (auto* rich = qobject_cast<QTextEdit*>(widget))
        text = rich->toPlainText();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        text = plain->toPlainText();
    else
        text = widget->windowTitle();
    out = text.toStdString();
    return true;
}

bool CVZWidgetFinder::rows(const std::string& objectName, std::string& json)
{
    auto* view = qobject_cast<QAbstractItemView*>(find(objectName));
    if (view == nullptr || view->model() == nullptr)
        return false;
    QAbstractItemModel& model = *view->model();
    const auto* table = qobject_cast<QTableView*>(view);
    const std::vector<int> rowOrder = shownSections(table != nullptr ? table->verticalHeader() : nullptr,
                                                    model.rowCount(view->rootIndex()), &rowHidden, *view);
    const std::vector<int> columnOrder =
        shownSections(table != nullptr ? table->horizontalHeader() : nullptr,
                      model.columnCount(view->rootIndex()), &columnHidden, *view);
    QJsonArray out;
    for (const int row : rowOrder) {
        QJsonArray cells;
        for (const int column : columnOrder)
            cells.append(paintedText(*view, model.index(row, column, view->rootIndex())));
        out.append(cells);
    }
    json = QJsonDocument(out).toJson(QJsonDocument::Compact).toStdString();
    return true;
}

bool CVZWidgetFinder::choose(const std::string& objectName, const std::string& entry)
{
    auto* combo = qobject_cast<QComboBox*>(find(objectName));
    if (combo == nullptr)
        return false;
    const int index = combo->findText(QString::fromStdString(entry), Qt::MatchExactly);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    emit combo->textActivated(combo->itemText(index));
    return true;
}

bool CVZWidgetFinder::screenshot(const std::string& path, std::string& error)
{
    if (shownTopLevels().empty()) {
        error = "no window is shown";
        return false;
    }
    // What stands above comes last: the main window under every other
    // window (each one opened from it or its tray, as the about box), windows
    // before their dialogs and pop-ups, so a modal dialog is not painted over
    // by its owner, nor a box that stays on top (the arrival and remind
    // boxes) by the main window.
    std::vector<QWidget*> windows = shownTopLevels();
    std::stable_sort(windows.begin(), windows.end(), [](const QWidget* a, const QWidget* b) {
        auto above = [](const QWidget* w) {
            const bool onTop = w->isModal() || w->parentWidget() != nullptr ||
                               w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            if (w->windowType() == Qt::Popup)
                return 3;
            return onTop ? 2 : w->inherits("CVZOnlineClerkMainWindow") ? 0 : 1;
        };
        return above(a) < above(b);
    });
    QRect area;
    // On a scaled screen the picture keeps every device pixel.
    qreal ratio = 1;
    for (QWidget* w : windows) {
        area |= w->frameGeometry();
        ratio = std::max(ratio, w->devicePixelRatioF());
    }
    QImage picture((QSizeF(area.size()) * ratio).toSize(), QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::darkGray);
    {
        QPainter painter(&picture);
        for (QWidget* w : windows)
            painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
    }
    const QString file = QString::fromStdString(path);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QImageWriter writer(file, "png");
    if (!writer.write(picture)) {
        error = "cannot write " + path + ": " + writer.errorString().toStdString();
        return false;
    }
    return true;
}

bool CVZWidgetFinder::command(const std::vector<std::string>& words, CVZOnlineClerkClient& client,
                              std::vector<std::string>& out)
{
    return !words.empty() && (inputCommand(words, out) || realWindowCommand(words, client, out) ||
                              popupCommand(words, client, out) || chatWindowCommand(words, client, out));
}

namespace {
// Where the driver's pointer rests; it goes away with its widget.
QPointer<QWidget>& pointerWidget()
{
    static QPointer<QWidget> widget;
    return widget;
}
} // namespace

QWidget* CVZWidgetFinder::underPointer()
{
    return pointerWidget().data();
}

void CVZWidgetFinder::pointerTo(QWidget& widget, const QPointF& at)
{
    QPointer<QWidget>& current = pointerWidget();
    if (current == &widget)
        return;
    if (QWidget* left = current.data()) {
        current = nullptr;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(left, &leave);
    }
    current = &widget;
    QEnterEvent enter(at, at, widget.mapToGlobal(at.toPoint()));
    QApplication::sendEvent(&widget, &enter);
}

void CVZWidgetFinder::mouseClick(QWidget& widget)
{
    const QPointF centre = QRectF(widget.rect()).center();
    const QPointF global = widget.mapToGlobal(centre.toPoint());
    pointerTo(widget, centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QApplication::sendEvent(&widget, &release);
}

} // namespace vzapp
