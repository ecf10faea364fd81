#include "VZInputCommands.h"

#include "VZPaintedText.h"
#include "VZSystemButton.h"
#include "VZWidgetFinder.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

// Named, not anonymous: kwzkf_e2e is a unity build, and the other command
// files have helpers of the same names.
namespace vzapp::inputcommands {

std::vector<std::string> ok(const std::string& rest = std::string())
{
    return {rest.empty() ? std::string("ok") : "ok " + rest};
}

std::vector<std::string> error(const std::string& why)
{
    return {"error " + why};
}

// After the answer, from the event loop, while the widget lives.
void later(QWidget* widget, std::function<void(QWidget&)> action)
{
    QPointer<QWidget> target(widget);
    QTimer::singleShot(0, qApp, [target, action = std::move(action)]() {
        if (target != nullptr)
            action(*target);
    });
}

// A press, its release, the double click and its release, as a mouse sends
// them: an item view takes the double click only after the press.
void mouseAt(QWidget& widget, const QPoint& at, bool twice)
{
    // The pointer enters first (rows and buttons that react only under it),
    // leaving the widget it was on.
    CVZWidgetFinder::pointerTo(widget, at);
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, at);
    if (twice) {
        QTest::mouseDClick(&widget, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, at);
    }
}

// Key by key, as a keyboard whose layout has the characters gives them:
// QTest's own typing knows only Latin-1 keys.
void typeText(QWidget& widget, const QString& text)
{
    for (const QChar c : text) {
        const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, &widget, key, QString(c), Qt::NoModifier);
    }
}

// The widget that takes the keys: an editable combo box's line.
QWidget* keyTarget(QWidget* widget)
{
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (combo->lineEdit() != nullptr)
            return combo->lineEdit();
    }
    return widget;
}

bool rowShows(QAbstractItemView& view, const QModelIndex& index, const QString& rowText)
{
    if (rowText.isEmpty())
        return true;
    const QAbstractItemModel& model = *view.model();
    for (int column = 0; column < model.columnCount(index.parent()); ++column) {
        if (paintedText(view, model.index(index.row(), column, index.parent())) == rowText)
            return true;
    }
    return false;
}

// The first shown cell, top down through the expanded branches, whose
// delegate draws text in a row that reads rowText; where it draws it.
bool findDrawnText(QAbstractItemView& view, const QModelIndex& parent, const QString& text,
                   const QString& rowText, QPoint& at)
{
    const QAbstractItemModel& model = *view.model();
    for (int row = 0; row < model.rowCount(parent); ++row) {
        for (int column = 0; column < model.columnCount(parent); ++column) {
            const QModelIndex index = model.index(row, column, parent);
            if (!view.visualRect(index).isEmpty() && paintedTextPoint(view, index, text, at) &&
                rowShows(view, index, rowText))
                return true;
        }
        const QModelIndex first = model.index(row, 0, parent);
        if (model.hasChildren(first) && findDrawnText(view, first, text, rowText, at))
            return true;
    }
    return false;
}

std::string stateOf(QWidget& widget)
{
    QJsonObject state{{"shown", widget.isVisible()}, {"enabled", widget.isEnabled()}};
    if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        if (button->isCheckable())
            state.insert("checked", button->isChecked());
    }
    // A skinned button's hover look, which only the pointer's leaving ends.
    if (auto* skinned = qobject_cast<CVZSystemButton*>(&widget))
        state.insert("hover", skinned->paintState() == CVZSystemButton::kHover);
    CVZWidgetFinder finder;
    std::string text;
    if (finder.text(widget.objectName().toStdString(), text))
        state.insert("text", QString::fromStdString(text));
    return QJsonDocument(state).toJson(QJsonDocument::Compact).toStdString();
}

std::vector<std::string> itemClick(const std::vector<std::string>& w)
{
    if (w.size() < 3)
        return error("ui-item-click <objectName> <text> [<row text>] [double]");
    auto* view = qobject_cast<QAbstractItemView*>(CVZWidgetFinder::find(w[1]));
    if (view == nullptr || view->model() == nullptr)
        return error("no shown view " + w[1]);
    if (!view->isEnabled())
        return error(w[1] + " is disabled");
    const bool twice = w.back() == "double" && w.size() > 3;
    const QString rowText = w.size() > (twice ? 4u : 3u) ? QString::fromStdString(w[3]) : QString();
    QPoint at;
    if (!findDrawnText(*view, view->rootIndex(), QString::fromStdString(w[2]), rowText, at))
        return error("no cell of " + w[1] + " shows " + w[2] +
                     (rowText.isEmpty() ? "" : " in a row of " + w[3]));
    later(view->viewport(), [at, twice](QWidget& viewport) { mouseAt(viewport, at, twice); });
    return ok();
}

// The shown, enabled button that shows text, in the active modal window
// first: a dialog's button before its owner's.
QAbstractButton* buttonShowing(const QString& text)
{
    std::vector<QWidget*> windows;
    if (QWidget* modal = QApplication::activeModalWidget())
        windows.push_back(modal);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top != QApplication::activeModalWidget())
            windows.push_back(top);
    }
    for (QWidget* window : windows) {
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->isEnabled() &&
                (button->text() == text || (button->text().isEmpty() && paintedText(*button) == text)))
                return button;
        }
    }
    return nullptr;
}

// The shown tab bar's tab of that text, clicked where the bar draws it.
std::vector<std::string> tabClick(const std::vector<std::string>& w)
{
    if (w.size() < 2)
        return error("ui-tab <text>");
    const QString text = QString::fromStdString(w[1]);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QTabBar* bar : top->findChildren<QTabBar*>()) {
            if (!bar->isVisible())
                continue;
            for (int i = 0; i < bar->count(); ++i) {
                if (bar->tabText(i) == text && bar->isTabEnabled(i)) {
                    later(bar,
                          [at = bar->tabRect(i).center()](QWidget& target) { mouseAt(target, at, false); });
                    return ok();
                }
            }
        }
    }
    return error("no shown tab shows " + w[1]);
}

std::vector<std::string> webClick(const std::vector<std::string>& w)
{
    if (w.size() < 3)
        return error(w[0] + " <objectName> <selector>" + (w[0] == "ui-web-click" ? " [double]" : ""));
    const bool twice = w.size() > 3 && w[3] == "double";
    QWidget* found = CVZWidgetFinder::find(w[1]);
    auto* view = qobject_cast<QWebView*>(found);
    if (view == nullptr && found != nullptr)
        view = found->findChild<QWebView*>();
    if (view == nullptr || !view->isVisible())
        return error("no shown web view in " + w[1]);
    QWebFrame* frame = view->page()->mainFrame();
    QWebElement element = frame->findFirstElement(QString::fromStdString(w[2]));
    if (element.isNull())
        return error("no element " + w[2] + " in " + w[1]);
    element.evaluateJavaScript(QStringLiteral("this.scrollIntoView(false)"));
    const QRect place = element.geometry().translated(-frame->scrollPosition());
    if (place.isEmpty() || !view->rect().contains(place.center()))
        return error("the element " + w[2] + " is not in view");
    if (w[0] == "ui-web-spot") {
        // Where a real pointer clicks it, on the screen.
        const QPoint at = view->mapToGlobal(place.center());
        return ok(std::to_string(at.x()) + "," + std::to_string(at.y()));
    }
    later(view, [at = place.center(), twice](QWidget& widget) { mouseAt(widget, at, twice); });
    return ok();
}

} // namespace vzapp::inputcommands

namespace vzapp {

bool inputCommand(const std::vector<std::string>& w, std::vector<std::string>& out)
{
    using namespace inputcommands;
    const std::string& command = w[0];
    if (command.rfind("ui-", 0) != 0)
        return false;
    if (command == "ui-item-click") {
        out = itemClick(w);
        return true;
    }
    if (command == "ui-button") {
        QAbstractButton* button = w.size() > 1 ? buttonShowing(QString::fromStdString(w[1])) : nullptr;
        if (button == nullptr) {
            out = error(w.size() > 1 ? "no shown button shows " + w[1] : "ui-button <text>");
            return true;
        }
        later(button, [](QWidget& target) { mouseAt(target, target.rect().center(), false); });
        out = ok();
        return true;
    }
    if (command == "ui-tab") {
        out = tabClick(w);
        return true;
    }
    if (command == "ui-web-click" || command == "ui-web-spot") {
        out = webClick(w);
        return true;
    }
    QWidget* widget = w.size() > 1 ? CVZWidgetFinder::find(w[1]) : nullptr;
    if (widget == nullptr) {
        out = error(w.size() > 1 ? "no shown widget " + w[1] : command + " <objectName>");
        return true;
    }
    if (command == "ui-state") {
        out = ok(stateOf(*widget));
    } else if (!widget->isEnabled()) {
        // The hands' events would be lost on it: the caller waits for it instead.
        out = error(w[1] + " is disabled");
    } else if (command == "ui-click") {
        const bool twice = w.size() > 2 && w[2] == "double";
        later(widget, [twice](QWidget& target) { mouseAt(target, target.rect().center(), twice); });
        out = ok();
    } else if (command == "ui-type") {
        const QString text = w.size() > 2 ? QString::fromStdString(w[2]) : QString();
        later(keyTarget(widget), [text](QWidget& target) { typeText(target, text); });
        out = ok();
    } else if (command == "ui-key") {
        const QKeySequence sequence(w.size() > 2 ? QString::fromStdString(w[2]) : QString());
        if (sequence.isEmpty()) {
            out = error("ui-key <objectName> <key>");
            return true;
        }
        const int combined = sequence[0];
        const auto key = static_cast<Qt::Key>(combined & ~Qt::KeyboardModifierMask);
        const auto modifiers = static_cast<Qt::KeyboardModifiers>(combined & Qt::KeyboardModifierMask);
        later(keyTarget(widget),
              [key, modifiers](QWidget& target) { QTest::keyClick(&target, key, modifiers); });
        out = ok();
    } else {
        out = error("unknown command " + command);
    }
    return true;
}

} // namespace vzapp
