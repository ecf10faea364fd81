#include "VZPopupCommands.h"

#include "VZPaintedText.h"
#include "VZWidgetFinder.h"

#include "VZButton.h"
#include "VZChatToolBarButtonBox.h"
#include "VZChatWindowTitle.h"
#include "VZChattingContent.h"
#include "VZDialogInterfaces.h"
#include "VZLabel.h"
#include "VZOnlineClerkClient.h"
#include "VZPlatformContent.h"
#include "VZPushButton.h"
#include "VZTitleBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <utility>

// Named, not anonymous: kwzkf_e2e is a unity build, and the other command
// files have helpers of the same names.
namespace vzapp::popupcommands {

std::vector<std::string> ok(const std::string& rest = std::string())
{
    return {rest.empty() ? std::string("ok") : "ok " + rest};
}

std::vector<std::string> error(const std::string& why)
{
    return {"error " + why};
}

std::string json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// After the answer, from the event loop: the click may run a modal box or
// close the window it hits.
void later(std::function<void()> action)
{
    QTimer::singleShot(0, qApp, std::move(action));
}

bool isPopupWindow(QWidget* widget)
{
    return dynamic_cast<CVZVisitorInNotifyBoxBase*>(widget) != nullptr ||
           dynamic_cast<CVZMessageRemindBoxBase*>(widget) != nullptr;
}

// The arrival box's hover card: its one child that is a window of its own.
QWidget* hoverCardOf(QWidget* box)
{
    if (box == nullptr)
        return nullptr;
    for (QWidget* child : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            return child;
    }
    return nullptr;
}

// The box the core holds (a real window: the stand-ins are no widgets), or
// null; why says which.
QWidget* boxNamed(const std::string& name, CVZOnlineClerkClient& client, std::string& why)
{
    QWidget* arrival = dynamic_cast<QWidget*>(client.visitorInBox());
    if (name == "arrival")
        return arrival;
    if (name == "remind")
        return dynamic_cast<QWidget*>(client.remindBox());
    if (name == "hover")
        return hoverCardOf(arrival);
    why = "no box " + name + " (arrival|remind|hover)";
    return nullptr;
}

// What a label shows: its rich text read as the clerk reads it.
QString shownText(const QLabel& label)
{
    if (label.textFormat() == Qt::PlainText ||
        (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text())))
        return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

QString buttonText(const QWidget& widget)
{
    // The skinned buttons paint their own text.
    if (const auto* skinned = qobject_cast<const CVZButton*>(&widget))
        return skinned->buttonText();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return button->text();
    return QString();
}

bool isButton(const QWidget& widget)
{
    return qobject_cast<const QAbstractButton*>(&widget) != nullptr;
}

// The widgets of the box itself, not of a window it holds (the hover card).
std::vector<QWidget*> ownWidgets(QWidget& box)
{
    std::vector<QWidget*> out;
    for (QWidget* child : box.findChildren<QWidget*>()) {
        if (child->window() == &box)
            out.push_back(child);
    }
    return out;
}

QJsonArray rectJson(const QRect& r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

QJsonObject boxState(QWidget* box)
{
    if (box == nullptr)
        return QJsonObject{{"held", false}, {"shown", false}};
    QJsonObject state{{"held", true},
                      {"shown", box->isVisible()},
                      {"active", box->isActiveWindow()},
                      {"frame", rectJson(box->frameGeometry())}};
    if (QScreen* screen = box->screen())
        state.insert("area", rectJson(screen->availableGeometry()));
    QJsonArray labels;
    QJsonArray buttons;
    QString title;
    bool icon = false;
    for (QWidget* child : ownWidgets(*box)) {
        if (auto* bar = qobject_cast<CVZTitleBar*>(child)) {
            if (bar->titleLabel() != nullptr)
                title = shownText(*bar->titleLabel());
            continue;
        }
        if (isButton(*child)) {
            // The title bar's system buttons are not the box's choices.
            if (qobject_cast<CVZTitleBar*>(child->parentWidget()) == nullptr)
                buttons.append(QJsonObject{{"text", buttonText(*child)},
                                           {"shown", child->isVisibleTo(box)},
                                           {"enabled", child->isEnabled()}});
            continue;
        }
        const auto* label = qobject_cast<QLabel*>(child);
        if (label == nullptr || !label->isVisibleTo(box) ||
            qobject_cast<CVZTitleBar*>(child->parentWidget()) != nullptr)
            continue;
        if (!label->pixmap(Qt::ReturnByValue).isNull())
            icon = true;
        const QString text = shownText(*label);
        if (!text.isEmpty())
            labels.append(text);
    }
    state.insert("title", title);
    state.insert("labels", labels);
    // What the box draws, read line by line as the clerk reads it.
    state.insert("painted", vzapp::paintedText(*box));
    state.insert("buttons", buttons);
    state.insert("icon", icon);
    return state;
}

// The shown button or label of the box that shows text.
QWidget* controlShowing(QWidget& box, const QString& text)
{
    for (QWidget* child : ownWidgets(box)) {
        if (!child->isVisibleTo(&box) || qobject_cast<CVZTitleBar*>(child->parentWidget()) != nullptr)
            continue;
        if (isButton(*child)
                ? buttonText(*child) == text
                : qobject_cast<QLabel*>(child) != nullptr && shownText(*qobject_cast<QLabel*>(child)) == text)
            return child;
    }
    return nullptr;
}

// Counts the pop-up windows shown, from popup-count start on.
class CVZPopupShowCounter : public QObject
{
public:
    explicit CVZPopupShowCounter(QObject* parent) : QObject(parent) {}
    int shows = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && isPopupWindow(widget))
                ++shows;
        }
        return false;
    }
};

CVZPopupShowCounter*& showCounter()
{
    static CVZPopupShowCounter* counter = nullptr;
    return counter;
}

std::vector<std::string> count(const std::vector<std::string>& w)
{
    CVZPopupShowCounter*& counter = showCounter();
    if (w.size() > 1 && w[1] == "start") {
        if (counter == nullptr) {
            // A child of the application: it lives as long as the filter.
            counter = new CVZPopupShowCounter(qApp);
            qApp->installEventFilter(counter);
        }
        counter->shows = 0;
        return ok();
    }
    int windows = 0;
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!isPopupWindow(widget))
            continue;
        ++windows;
        if (widget->isVisible())
            ++shown;
    }
    return ok("windows=" + std::to_string(windows) + " shown=" + std::to_string(shown) +
              " shows=" + std::to_string(counter != nullptr ? counter->shows : -1));
}

CVZChattingContent* chatPanel(CVZOnlineClerkClient& client)
{
    auto* window = dynamic_cast<QWidget*>(client.mainDialog());
    auto* area = window != nullptr ? window->findChild<CVZPlatformContent*>() : nullptr;
    IVZChatPanel* panel = area != nullptr ? area->chatPanel() : nullptr;
    return panel != nullptr ? dynamic_cast<CVZChattingContent*>(panel) : nullptr;
}

void clickLater(QWidget* widget)
{
    QPointer<QWidget> target(widget);
    later([target]() {
        if (target != nullptr)
            CVZWidgetFinder::mouseClick(*target);
    });
}

std::vector<std::string> panelCommand(const std::string& command, CVZOnlineClerkClient& client)
{
    CVZChattingContent* panel = chatPanel(client);
    CVZChatWindowTitle* title = panel != nullptr ? panel->title() : nullptr;
    if (title == nullptr)
        return error("no chat title");
    if (command == "panel-block" || command == "panel-unblock") {
        CVZChatToolBarButtonBox* box = title->buttonBox();
        QWidget* button = box == nullptr             ? nullptr
                          : command == "panel-block" ? static_cast<QWidget*>(box->blockButton())
                                                     : static_cast<QWidget*>(box->unblockButton());
        if (button == nullptr || !button->isVisible() || !button->isEnabled())
            return error("the title offers no " + command.substr(6));
        clickLater(button);
        return ok();
    }
    if (command == "panel-card") {
        if (title->nameLabel() == nullptr || !title->nameLabel()->isVisible())
            return error("no visitor name in the chat title");
        clickLater(title->nameLabel());
        return ok();
    }
    // panel-handle: as the chat record's management asks for it.
    QPointer<QWidget> window(dynamic_cast<QWidget*>(client.mainDialog()));
    later([window]() {
        if (auto* main = dynamic_cast<CVZOnlineClerkMainDialogBase*>(window.data()))
            main->showConversationHandle(1);
    });
    return ok();
}

// The screenshot tool the chat opened, while it is shown.
QWidget* shotTool()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->inherits("CVZShotScreen"))
            return widget;
    }
    return nullptr;
}

std::vector<std::string> shotCommand(const std::vector<std::string>& w, CVZOnlineClerkClient& client)
{
    const std::string& command = w[0];
    if (command == "shot-open") {
        QPointer<QObject> panel(dynamic_cast<QObject*>(chatPanel(client)));
        if (panel == nullptr)
            return error("no chat panel");
        later([panel]() {
            if (panel != nullptr)
                QMetaObject::invokeMethod(panel, "onScreenShotEvent");
        });
        return ok();
    }
    QWidget* tool = shotTool();
    if (tool == nullptr)
        return error("no screenshot tool is shown");
    if (command == "shot-cancel") {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(tool, &press);
        QApplication::sendEvent(tool, &release);
        return ok();
    }
    if (w.size() < 5)
        return error("shot-drag <x1> <y1> <x2> <y2>");
    const QPoint from(std::atoi(w[1].c_str()), std::atoi(w[2].c_str()));
    const QPoint to(std::atoi(w[3].c_str()), std::atoi(w[4].c_str()));
    const auto send = [tool](QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, tool->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(tool, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    return ok();
}

} // namespace vzapp::popupcommands

namespace vzapp {

bool popupCommand(const std::vector<std::string>& w, CVZOnlineClerkClient& client,
                  std::vector<std::string>& out)
{
    using namespace popupcommands;
    const std::string& command = w[0];
    if (command == "panel-block" || command == "panel-unblock" || command == "panel-card" ||
        command == "panel-handle") {
        out = panelCommand(command, client);
        return true;
    }
    if (command.rfind("shot-", 0) == 0) {
        out = shotCommand(w, client);
        return true;
    }
    if (command == "popup-count") {
        out = count(w);
        return true;
    }
    if (command != "popup-state" && command != "popup-click" && command != "popup-dismiss" &&
        command != "popup-hover")
        return false;
    if (w.size() < 2) {
        out = error(command + " arrival|remind|hover");
        return true;
    }
    std::string why;
    QWidget* box = boxNamed(w[1], client, why);
    if (!why.empty()) {
        out = error(why);
        return true;
    }
    if (command == "popup-state") {
        QJsonObject state = boxState(box);
        out = ok(json(state));
        return true;
    }
    if (box == nullptr || !box->isVisible()) {
        out = error("the " + w[1] + " box is not shown");
        return true;
    }
    if (command == "popup-click") {
        QWidget* control = w.size() > 2 ? controlShowing(*box, QString::fromStdString(w[2])) : nullptr;
        if (control == nullptr) {
            out = error("the " + w[1] + " box shows no " + (w.size() > 2 ? w[2] : std::string("<text>")));
            return true;
        }
        clickLater(control);
        out = ok();
        return true;
    }
    if (command == "popup-dismiss") {
        auto* bar = box->findChild<CVZTitleBar*>();
        if (bar == nullptr || bar->closeButton() == nullptr || !bar->closeButton()->isVisible()) {
            out = error("the " + w[1] + " box has no close button");
            return true;
        }
        clickLater(bar->closeButton());
        out = ok();
        return true;
    }
    // popup-hover
    const bool in = w.size() > 2 && w[2] == "in";
    if (in) {
        const QPointF centre = QRectF(box->rect()).center();
        QEnterEvent enter(centre, centre, box->mapToGlobal(centre.toPoint()));
        QApplication::sendEvent(box, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(box, &leave);
    }
    out = ok();
    return true;
}

} // namespace vzapp
