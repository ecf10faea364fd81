#include "VZRealWindowCommands.h"

#include "VZCompanyClerkManagement.h"
#include "VZDialogInterfaces.h"
#include "VZFilterBar.h"
#include "VZMainWinTitleBar.h"
#include "VZOnlineClerkClient.h"
#include "VZPaintedText.h"
#include "VZSystemButton.h"
#include "VZTabButton.h"
#include "VZWidgetFinder.h"

#include "VZTransferWidget.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace vzapp {

namespace {

// A notification area's icon, in points.
constexpr int kDriverTrayIconSize = 24;

QWidget* mainWidget(CVZOnlineClerkClient& client)
{
    return dynamic_cast<QWidget*>(client.mainDialog());
}

QSystemTrayIcon* trayIcon(CVZOnlineClerkClient& client)
{
    auto* tray = dynamic_cast<QObject*>(client.trayIcon());
    return tray != nullptr ? tray->findChild<QSystemTrayIcon*>() : nullptr;
}

// After the answer, from the event loop: the click may run a modal box.
void later(std::function<void()> action)
{
    QTimer::singleShot(0, qApp, std::move(action));
}

// The shown top-level windows, the active pop-up and modal window first.
std::vector<QWidget*> windowsTopFirst()
{
    std::vector<QWidget*> out;
    const auto add = [&out](QWidget* w) {
        if (w != nullptr && w->isVisible() && std::find(out.begin(), out.end(), w) == out.end())
            out.push_back(w);
    };
    add(QApplication::activePopupWidget());
    add(QApplication::activeModalWidget());
    add(QApplication::activeWindow());
    for (QWidget* w : QApplication::topLevelWidgets())
        add(w);
    return out;
}

// The innermost shown widget of a pop-up whose painted text is text: a menu
// row, not the menu holding it.
QWidget* rowShowing(QWidget& popup, const QString& text)
{
    QWidget* found = nullptr;
    for (QWidget* child : popup.findChildren<QWidget*>()) {
        if (child->isVisible() && paintedText(*child) == text) {
            if (found == nullptr || found->isAncestorOf(child))
                found = child;
        }
    }
    return found;
}

QAbstractButton* buttonShowing(const QString& text)
{
    for (QWidget* window : windowsTopFirst()) {
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->isEnabled() &&
                (button->text() == text || (button->text().isEmpty() && paintedText(*button) == text)))
                return button;
        }
    }
    return nullptr;
}

std::vector<std::string> ok(const std::string& rest = std::string())
{
    return {rest.empty() ? std::string("ok") : "ok " + rest};
}

std::vector<std::string> error(const std::string& why)
{
    return {"error " + why};
}

// The transfer dialog the driver opened, while it runs, and what came of it.
struct STransferRun
{
    QPointer<CVZTransferWidget> dialog;
    std::string result = "none";
};

STransferRun& transferRun()
{
    static STransferRun run;
    return run;
}

std::vector<std::string> transferCommand(const std::vector<std::string>& w, CVZOnlineClerkClient& client)
{
    STransferRun& run = transferRun();
    const std::string& command = w[0];
    if (command == "transfer-result")
        return ok(run.dialog != nullptr ? "open" : run.result);
    if (command == "transfer-open") {
        if (run.dialog != nullptr)
            return error("a transfer dialog is open");
        if (w.size() < 2)
            return error("transfer-open <visitor id>");
        const SVZContactKey visitor(CVZContact::KindVisitor, std::atoi(w[1].c_str()));
        const TVZVisitorRefer record = client.findVisitor(visitor);
        if (record->key().kind != CVZContact::KindVisitor)
            return error("no visitor " + w[1]);
        // The list's address and bookkeeping come from the main window's
        // handler, which the opener of the dialog (the chat panel's place,
        // taken here) hands to the list.
        CVZOnlineClerkMainDialogBase* window = client.mainDialog();
        if (window != nullptr)
            CVZCompanyClerkManagement::instance()->setHandler(
                dynamic_cast<IVZOnlineClerkMainDialogHandler*>(window->handler()));
        QPointer<QWidget> owner(mainWidget(client));
        const int site = record->websiteId();
        run.result = "none";
        later([&client, &run, owner, site, visitor]() {
            // On the stack for one use, as the chat panel runs it.
            CVZTransferWidget dialog(site, owner.data());
            run.dialog = &dialog;
            const int accepted = dialog.exec();
            run.dialog = nullptr;
            if (accepted != QDialog::Accepted) {
                run.result = "rejected";
                return;
            }
            CVZOnlineClerkMainDialogBase* window = client.mainDialog();
            auto* handler = window != nullptr
                                ? dynamic_cast<IVZOnlineClerkMainDialogHandler*>(window->handler())
                                : nullptr;
            if (handler == nullptr) {
                run.result = "no-handler";
                return;
            }
            run.result = "sent " + std::to_string(handler->transferVisitor(dialog.selectedClerkKey(), visitor,
                                                                           dialog.reason().toStdString()));
        });
        return ok();
    }
    if (run.dialog == nullptr)
        return error("no transfer dialog is open");
    if (command == "transfer-choose") {
        if (w.size() < 2)
            return error("transfer-choose <name>");
        const QString name = QString::fromStdString(w[1]);
        QListView* list = run.dialog->clerkListView();
        if (list != nullptr && list->model() != nullptr) {
            QAbstractItemModel& model = *list->model();
            for (int row = 0; row < model.rowCount(list->rootIndex()); ++row) {
                const QModelIndex index = model.index(row, 0, list->rootIndex());
                const QString shown = paintedText(*list, index);
                if (shown == name || shown.startsWith(name + " ") || shown.startsWith(name + "(")) {
                    // As the clerk's click on the row selects it.
                    list->setCurrentIndex(index);
                    list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
                    return ok();
                }
            }
        }
        return error("no clerk row shows " + w[1]);
    }
    if (command == "transfer-reason") {
        QTextEdit* reason = run.dialog->reasonEdit();
        if (reason == nullptr)
            return error("no reason box");
        reason->setPlainText(w.size() > 1 ? QString::fromStdString(w[1]) : QString());
        return ok();
    }
    return error("unknown command " + command);
}

} // namespace

namespace {

// Where the window stands on the screen, as the window system placed it
// (x y width height of the window itself, then of its frame, then its
// minimum width and height, the free area of its screen, and its X window).
std::string windowGeometry(QWidget& window)
{
    const QRect own = window.geometry();
    const QRect frame = window.frameGeometry();
    const QRect free = window.screen() != nullptr ? window.screen()->availableGeometry() : QRect();
    auto four = [](const QRect& r) {
        return std::to_string(r.x()) + " " + std::to_string(r.y()) + " " + std::to_string(r.width()) + " " +
               std::to_string(r.height());
    };
    return four(own) + " " + four(frame) + " " + std::to_string(window.minimumWidth()) + " " +
           std::to_string(window.minimumHeight()) + " " + four(free) + " " + std::to_string(window.winId());
}

// Screen points a clerk's mouse uses on the main window: a free spot of the
// title bar, the centres of its minimise, maximise (or restore) and close
// buttons, and a point of the bottom-right resize corner. "x,y" each.
std::string titleBarSpots(QWidget& window)
{
    auto* bar = window.findChild<CVZMainWinTitleBar*>();
    if (bar == nullptr)
        return "none";
    auto point = [](const QPoint& p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); };
    QPoint free(-1, -1);
    for (int x = bar->width() / 2; x > 0 && free.x() < 0; x -= 4) {
        if (bar->childAt(x, bar->height() / 2) == nullptr)
            free = QPoint(x, bar->height() / 2);
    }
    auto centre = [&](QWidget* button) {
        return button != nullptr && button->isVisible() ? point(button->mapToGlobal(button->rect().center()))
                                                        : std::string("-1,-1");
    };
    QWidget* sizeButton = bar->maximizeButton() != nullptr && bar->maximizeButton()->isVisible()
                              ? static_cast<QWidget*>(bar->maximizeButton())
                              : static_cast<QWidget*>(bar->restoreButton());
    return point(free.x() < 0 ? QPoint(-1, -1) : bar->mapToGlobal(free)) + " " +
           centre(bar->minimizeButton()) + " " + centre(sizeButton) + " " + centre(bar->closeButton()) + " " +
           point(window.mapToGlobal(QPoint(window.width() - 2, window.height() - 2)));
}

} // namespace

bool realWindowCommand(const std::vector<std::string>& w, CVZOnlineClerkClient& client,
                       std::vector<std::string>& out)
{
    const std::string& command = w[0];
    if (command == "main-window") {
        QWidget* window = mainWidget(client);
        if (window == nullptr)
            out = error("no main window");
        else if (w.size() < 2)
            out = error("main-window show|hide|minimize|maximize|state|geometry|spots|active");
        else if (w[1] == "state")
            out = ok("shown=" + std::to_string(window->isVisible() ? 1 : 0) +
                     " minimized=" + std::to_string(window->isMinimized() ? 1 : 0));
        else if (w[1] == "geometry")
            out = ok(windowGeometry(*window));
        else if (w[1] == "spots")
            out = ok(titleBarSpots(*window));
        else if (w[1] == "active")
            out = ok(window->isActiveWindow() ? "1" : "0");
        else if (w[1] == "show") {
            window->showNormal();
            window->raise();
            window->activateWindow();
            out = ok();
        } else if (w[1] == "hide") {
            window->hide();
            out = ok();
        } else if (w[1] == "minimize") {
            window->showMinimized();
            out = ok();
        } else if (w[1] == "maximize") {
            // The screen's free area, as a maximised window takes it, also
            // on a display without a window manager.
            window->showNormal();
            if (QScreen* screen = window->screen())
                window->setGeometry(screen->availableGeometry());
            out = ok();
        } else
            out = error("main-window show|hide|minimize|maximize|state|geometry|spots|active");
        return true;
    }
    if (command == "main-tab") {
        QWidget* window = mainWidget(client);
        auto* bar = window != nullptr ? window->findChild<CVZMainWinTitleBar*>() : nullptr;
        const int index = w.size() > 1 ? std::atoi(w[1].c_str()) : -1;
        CVZTabButton* tab = bar == nullptr ? nullptr
                            : index == 0   ? bar->firstTab()
                            : index == 1   ? bar->secondTab()
                                           : nullptr;
        if (tab == nullptr) {
            out = error("no tab " + (w.size() > 1 ? w[1] : std::string()));
            return true;
        }
        CVZWidgetFinder::mouseClick(*tab);
        out = ok();
        return true;
    }
    if (command == "tray-geometry") {
        // Where the notification area shows the icon; empty without one.
        QSystemTrayIcon* tray = trayIcon(client);
        const QRect r = tray != nullptr ? tray->geometry() : QRect();
        out = ok(std::to_string(r.x()) + " " + std::to_string(r.y()) + " " + std::to_string(r.width()) + " " +
                 std::to_string(r.height()));
        return true;
    }
    if (command == "head-picture") {
        // The state whose picture the head label beside the clerk's name shows.
        QWidget* window = mainWidget(client);
        auto* bar = window != nullptr ? window->findChild<CVZFilterBar*>() : nullptr;
        if (bar == nullptr || bar->headLabel() == nullptr) {
            out = error("no head picture");
            return true;
        }
        const QImage shown = bar->headLabel()->pixmap(Qt::ReturnByValue).toImage();
        std::string state = "other";
        for (int status : {0, 1, 2, 3}) {
            if (shown == bar->statusPicture(status).toImage()) {
                state = std::to_string(status);
                break;
            }
        }
        out = ok("state=" + state);
        return true;
    }
    if (command == "tray-icon" || command == "tray-menu") {
        QSystemTrayIcon* tray = trayIcon(client);
        if (tray == nullptr) {
            out = error("no tray icon");
            return true;
        }
        if (command == "tray-menu") {
            // A right click on the icon: the pointer goes where the
            // notification area shows it, else to the screen's bottom-right
            // corner, where one usually is; the menu opens at the pointer.
            QRect place = tray->geometry();
            if (!place.isValid()) {
                QScreen* screen = QGuiApplication::primaryScreen();
                const QRect desk = screen != nullptr ? screen->availableGeometry() : QRect();
                place = QRect(desk.bottomRight() - QPoint(kDriverTrayIconSize, kDriverTrayIconSize),
                              QSize(kDriverTrayIconSize, kDriverTrayIconSize));
            }
            QCursor::setPos(place.center());
            QPointer<QSystemTrayIcon> icon(tray);
            later([icon]() {
                if (icon != nullptr)
                    emit icon->activated(QSystemTrayIcon::Context);
            });
            out = ok();
            return true;
        }
        const QIcon picture = tray->icon();
        out = ok("visible=" + std::to_string(tray->isVisible() ? 1 : 0) +
                 " picture=" + (picture.isNull() ? std::string("none") : std::to_string(picture.cacheKey())));
        return true;
    }
    if (command == "menu-click") {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr || w.size() < 2) {
            out = error(popup == nullptr ? "no pop-up menu is shown" : "menu-click <text>");
            return true;
        }
        QPointer<QWidget> row(rowShowing(*popup, QString::fromStdString(w[1])));
        if (row == nullptr) {
            out = error("no row shows " + w[1]);
            return true;
        }
        QPointer<QWidget> menu(popup);
        later([menu, row]() {
            // A menu shown again is entered afresh: the pointer comes onto
            // the row from the menu, as a row clicked before was left when
            // its menu closed.
            if (menu != nullptr)
                CVZWidgetFinder::pointerTo(*menu, QPointF());
            if (row != nullptr)
                CVZWidgetFinder::mouseClick(*row);
        });
        out = ok();
        return true;
    }
    if (command == "shown-windows") {
        // Every shown top-level window of the client, as "Class:title"
        // (the title percent-encoded), the active pop-up and modal first.
        std::string list;
        for (QWidget* window : windowsTopFirst()) {
            if (!window->isWindow())
                continue;
            list += (list.empty() ? "" : " ") + std::string(window->metaObject()->className()) + ":" +
                    QUrl::toPercentEncoding(window->windowTitle()).toStdString();
        }
        out = ok(list);
        return true;
    }
    if (command == "active-window") {
        // The window the window manager gave the keys to, as "Class:title";
        // empty while none of the client's has them. Real keys sent before
        // a new box has them go elsewhere.
        QWidget* active = QApplication::activeWindow();
        out = ok(active == nullptr ? std::string()
                                   : std::string(active->metaObject()->className()) + ":" +
                                         QUrl::toPercentEncoding(active->windowTitle()).toStdString());
        return true;
    }
    if (command == "widget-geometry") {
        // A shown widget's place on the screen and its window's X window.
        QWidget* widget = w.size() > 1 ? CVZWidgetFinder::find(w[1]) : nullptr;
        if (widget == nullptr || !widget->isVisible()) {
            out = error("no shown widget " + (w.size() > 1 ? w[1] : std::string()));
            return true;
        }
        const QPoint at = widget->mapToGlobal(QPoint(0, 0));
        out =
            ok(std::to_string(at.x()) + " " + std::to_string(at.y()) + " " + std::to_string(widget->width()) +
               " " + std::to_string(widget->height()) + " " + std::to_string(widget->window()->winId()));
        return true;
    }
    if (command == "modal-texts") {
        // The texts of the labels of the modal box that is open.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            out = error("no modal box is open");
            return true;
        }
        std::string list;
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty())
                list += (list.empty() ? "" : " ") + QUrl::toPercentEncoding(label->text()).toStdString();
        }
        out = ok(list);
        return true;
    }
    if (command == "popup-shown") {
        out = ok(QApplication::activePopupWidget() != nullptr ? "1" : "0");
        return true;
    }
    if (command == "popup-close") {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        out = ok();
        return true;
    }
    if (command == "tab-click") {
        const QString text = w.size() > 1 ? QString::fromStdString(w[1]) : QString();
        for (QWidget* window : windowsTopFirst()) {
            for (QTabBar* bar : window->findChildren<QTabBar*>()) {
                if (!bar->isVisible())
                    continue;
                for (int i = 0; i < bar->count(); ++i) {
                    if (bar->tabText(i) == text) {
                        bar->setCurrentIndex(i);
                        out = ok();
                        return true;
                    }
                }
            }
        }
        out = error("no tab shows " + (w.size() > 1 ? w[1] : std::string()));
        return true;
    }
    if (command == "button-click") {
        QPointer<QAbstractButton> button(w.size() > 1 ? buttonShowing(QString::fromStdString(w[1]))
                                                      : nullptr);
        if (button == nullptr) {
            out = error("no button shows " + (w.size() > 1 ? w[1] : std::string()));
            return true;
        }
        later([button]() {
            if (button != nullptr)
                button->click();
        });
        out = ok();
        return true;
    }
    if (command == "widget-row-colour") {
        auto* view = qobject_cast<QAbstractItemView*>(w.size() > 2 ? CVZWidgetFinder::find(w[1]) : nullptr);
        const int row = w.size() > 2 ? std::atoi(w[2].c_str()) : -1;
        if (view == nullptr || view->model() == nullptr || row < 0 || row >= view->model()->rowCount()) {
            out = error("widget-row-colour <objectName of a shown view> <row>");
            return true;
        }
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        const QImage picture = view->viewport()->grab().toImage();
        // Left of the row's icons and texts: only the background is there.
        const QPoint at(cell.left() + 2, cell.center().y());
        if (!picture.rect().contains(at)) {
            out = error("row " + w[2] + " is not in view");
            return true;
        }
        out = ok(QColor(picture.pixel(at)).name().toStdString());
        return true;
    }
    if (command.rfind("transfer-", 0) == 0) {
        out = transferCommand(w, client);
        return true;
    }
    return false;
}

} // namespace vzapp
