#include "VZRealWindows.h"

#include "VZApplication.h"
#include "VZChattingContent.h"
#include "VZClientRun.h"
#include "VZDialogInterfaces.h"
#include "VZFrequentContent.h"
#include "VZMessageRemindWidget.h"
#include "VZOnlineClerkClient.h"
#include "VZOnlineClerkLoginWindow.h"
#include "VZOnlineClerkMainWindow.h"
#include "VZPopupPlacement.h"
#include "VZReminderSound.h"
#include "VZScriptTimeLimit.h"
#include "VZSoundPlayer.h"
#include "VZStandInWindows.h"
#include "VZSystemSettingWindow.h"
#include "VZSystemTrayIconManagement.h"
#include "VZUIBase.h"
#include "VZVisitorInNotifyWidget.h"
#include "VZWebKitAhead.h"
#include "VZWorkAreaPanelFactory.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <typeinfo>

namespace vzapp {

namespace {

vzuibase::CVZDialogBase* createTrayIcon()
{
    auto* tray = new CVZSystemTrayIconManagement;
    // The pop-ups open on the screen that holds the tray.
    vzpopup::setTrayGeometrySource([owner = QPointer<CVZSystemTrayIconManagement>(tray)]() {
        QSystemTrayIcon* icon = owner != nullptr ? owner->trayIcon() : nullptr;
        return icon != nullptr ? icon->geometry() : QRect();
    });
    return tray;
}

// The pop-ups' first boxes are prepared once the main window first paints,
// each in an idle turn of its own: made at the first arrival or line, the
// two boxes and the fonts and pictures they load held the GUI thread for
// one long turn.
class CVZPopupPreparer : public QObject
{
public:
    explicit CVZPopupPreparer(QWidget* mainWindow) : QObject(mainWindow)
    {
        mainWindow->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // After the window's first paint: begun at its showing, the first
        // box came in the turn of that paint.
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                CVZVisitorInNotifyWidget::prepareFirstBox();
                QTimer::singleShot(0, this, [this] {
                    CVZMessageRemindWidget::prepareFirstBox();
                    deleteLater();
                });
            });
        }
        return false;
    }
};

vzuibase::CVZDialogBase* createMainWindowPreparingPopups()
{
    vzuibase::CVZDialogBase* window = createOnlineClerkMainWindow();
    if (auto* widget = dynamic_cast<QWidget*>(window))
        new CVZPopupPreparer(widget); // a child of the window, gone with it or when done
    return window;
}

// The work area's chat panel and the frequent-content tabs beside it. The
// first of each is made ahead, each in an idle turn of its own while the
// login window shows: made in the sign-in's turn, the two were half of the
// main window's making. One the sign-in comes before is made then, as later
// ones are; one never taken goes before the application's loop ends.
class CVZRealPanelFactory : public IVZWorkAreaPanelFactory
{
public:
    void prepare()
    {
        QCoreApplication* application = QCoreApplication::instance();
        if (m_prepared || application == nullptr)
            return;
        m_prepared = true;
        QObject::connect(application, &QCoreApplication::aboutToQuit, application, [this]() {
            delete m_chat.data();
            delete m_frequent.data();
        });
        if (!m_chatTaken)
            m_chat = CVZChattingContent::create();
        QTimer::singleShot(0, application, [this]() {
            if (!m_frequentTaken)
                m_frequent = CVZFrequentContent::create(nullptr);
        });
    }

    IVZChatPanel* createChatPanel() override
    {
        m_chatTaken = true;
        CVZChattingContent* ready = m_chat.data();
        m_chat = nullptr;
        return ready != nullptr ? ready : CVZChattingContent::create();
    }
    IVZFrequentPanel* createFrequentPanel() override
    {
        m_frequentTaken = true;
        CVZFrequentContent* ready = m_frequent.data();
        m_frequent = nullptr;
        return ready != nullptr ? ready : CVZFrequentContent::create(nullptr);
    }

private:
    bool m_prepared = false;
    bool m_chatTaken = false;
    bool m_frequentTaken = false;
    QPointer<CVZChattingContent> m_chat;
    QPointer<CVZFrequentContent> m_frequent;
};

} // namespace

void useRealWindows(SVZClientWindows& windows)
{
    useStandInWindows(windows);
    windows.makeApplication = [](int& count, char** arguments) -> std::unique_ptr<QCoreApplication> {
        // At the end of the desktop session Qt would otherwise close every
        // window itself, and the main window, which only hides on a close,
        // would cancel the desktop's logout: the client leaves on its own way
        // out instead (commitDataRequest), asking nobody.
        QGuiApplication::setFallbackSessionManagementEnabled(false);
        return std::make_unique<CVZApplication>(count, arguments);
    };
    // A held GUI thread cannot start the way out: the page's script goes.
    windows.wayOutBegun = []() { vzweb::stopScriptsNow(); };
    // Nor does a page that begins its script again and again hold the way out.
    windows.leaving = []() { vzweb::stopPageScripts(); };
    windows.registerCreators = [standIns = windows.registerCreators]() {
        standIns();
        // Before any page: the engine takes its limit as it starts.
        vzweb::limitScriptRunTime();
        vzwebahead::startMediaFramework();
        // Outlives every work area: the factory of the process.
        static CVZRealPanelFactory panels;
        // The chat panel's log is a page: made once the engine is ready.
        vzwebahead::preparePages([]() { panels.prepare(); });
        // The reminder sounds are heard, not recorded as the stand-ins do.
        setReminderSoundPlayer([](const std::string& path) {
            vzSoundPlayer().play(QString::fromUtf8(path.data(), int(path.size())));
        });
        // A sound that cannot play is said in the clerk log, where the clerk's
        // administrator looks, and not only on the error output.
        setSoundReport([](const QString& line) {
            if (CVZOnlineClerkClient* client = CVZOnlineClerkClient::instance())
                client->log(line.toUtf8().constData());
        });
        vzuibase::registerCreator(typeid(CVZOnlineClerkLoginDialogBase), &createLoginWindow);
        vzuibase::registerCreator(typeid(CVZSystemSettingWindowBase), &createSystemSettingWindow);
        vzuibase::registerCreator(typeid(CVZOnlineClerkMainDialogBase), &createMainWindowPreparingPopups);
        vzuibase::registerCreator(typeid(CVZVisitorInNotifyBoxBase), &createVisitorInNotifyWidget);
        vzuibase::registerCreator(typeid(CVZSystemTrayIconBase), &createTrayIcon);
        vzuibase::registerCreator(typeid(CVZMessageRemindBoxBase), &createMessageRemindBox);
        setWorkAreaPanelFactory(&panels);
    };
    windows.deleteClosedWindows = [standIns = windows.deleteClosedWindows]() {
        if (standIns)
            standIns();
        // Real windows the core closed are deleted from the event loop; the
        // loop is over, so what it left is deleted now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
}

} // namespace vzapp
