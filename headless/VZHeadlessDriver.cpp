#include "VZHeadlessDriver.h"

#include "VZAppFolders.h"
#include "VZClerkFiles.h"
#include "VZFrequentSentence.h"

#include "VZHeadlessLoginWindow.h"
#include "VZHeadlessMainWindow.h"
#include "VZHeadlessPopups.h"
#include "VZHeadlessRecorder.h"
#include "VZHeadlessTrayIcon.h"
#include "VZHttpRequestAsync.h"
#include "VZLogFile.h"
#include "VZMessageWindow.h"
#include "VZMyClerkInfo.h"
#include "VZOnlineClerkClient.h"
#include "VZOnlineClerkModule.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>

namespace {

bool peerIsUs(QLocalSocket* socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    const int fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

// Split at the blanks of the C locale, as a stream would; no stream is made
// for each of the thousands of commands a benchmark sends.
std::vector<std::string> words(const std::string& line)
{
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    std::vector<std::string> out;
    for (size_t at = 0; at < line.size();) {
        if (blank(line[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < line.size() && !blank(line[end]))
            ++end;
        out.push_back(QUrl::fromPercentEncoding(QByteArray(line.data() + at, static_cast<int>(end - at)))
                          .toStdString());
        at = end;
    }
    return out;
}

int number(const std::vector<std::string>& w, size_t i, int fallback)
{
    return i < w.size() ? std::atoi(w[i].c_str()) : fallback;
}

template <class T, class Base> T* standIn(Base* window)
{
    return dynamic_cast<T*>(window);
}

std::vector<std::string> answer(int result)
{
    return {"ok " + std::to_string(result)};
}

} // namespace

CVZHeadlessDriver::CVZHeadlessDriver(vzplat::ManualTimerClock* clock, CVZOnlineClerkClient& client,
                                     QObject* parent)
    : QObject(parent), m_clock(clock), m_client(client)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &CVZHeadlessDriver::onNewConnection);
}

CVZHeadlessDriver::~CVZHeadlessDriver() = default;

bool CVZHeadlessDriver::listen(const std::string& path)
{
    QLocalServer::removeServer(QString::fromStdString(path));
    return m_server.listen(QString::fromStdString(path));
}

std::string CVZHeadlessDriver::path() const
{
    return m_server.fullServerName().toStdString();
}

void CVZHeadlessDriver::onNewConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        if (!peerIsUs(socket)) {
            ++m_refusedPeers;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Whatever arrived is taken at once, in a buffer of its own size, and
        // split here: readLine and readAll size a 16 KiB buffer each time,
        // and a request that large makes malloc sort out every small block
        // the client freed since, a cost a benchmark's polling would add to
        // the client's own.
        auto pending = std::make_shared<QByteArray>();
        auto serve = std::make_shared<std::function<void()>>();
        *serve = [this, socket, pending, weak = std::weak_ptr<std::function<void()>>(serve)]() {
            // Bytes that came while a command ran (a dialog's loop inside it
            // reads the socket but does not signal it again) are taken after
            // each command: the socket may not signal them anew.
            const auto takeArrived = [socket, pending]() {
                if (socket->bytesAvailable() > 0)
                    pending->append(socket->read(socket->bytesAvailable()));
                return pending->indexOf('\n');
            };
            for (int end = takeArrived(); end >= 0; end = takeArrived()) {
                // Taken out before it runs: a command may process events.
                const std::string line = pending->left(end).trimmed().toStdString();
                pending->remove(0, end + 1);
                // The socket an early answer goes to (advance), kept for a
                // command run inside another's modal loop too.
                QLocalSocket* const outer = m_replyTo;
                const bool outerAnswered = m_answeredEarly;
                const std::function<void()> outerServe = m_serveReplyTo;
                m_replyTo = socket;
                m_answeredEarly = false;
                if (const auto self = weak.lock())
                    m_serveReplyTo = *self;
                const std::vector<std::string> answer = execute(line);
                const bool answered = m_answeredEarly;
                m_replyTo = outer;
                m_answeredEarly = outerAnswered;
                m_serveReplyTo = outerServe;
                if (answered)
                    continue;
                QByteArray replies;
                for (const std::string& reply : answer) {
                    replies.append(reply.data(), int(reply.size()));
                    replies.append('\n');
                }
                socket->write(replies);
                socket->flush();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, [serve]() { (*serve)(); });
    }
}

std::int64_t CVZHeadlessDriver::threadCpuNs()
{
    timespec cpu{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return static_cast<std::int64_t>(cpu.tv_sec) * 1000000000 + cpu.tv_nsec;
}

void CVZHeadlessDriver::onWatchTick()
{
    const std::int64_t gap = m_lastTick.nsecsElapsed();
    m_lastTick.restart();
    const std::int64_t cpu = threadCpuNs();
    if (gap > m_longestStallNs) {
        m_longestStallNs = gap;
        m_longestStallBusyNs = cpu - m_lastTickCpuNs;
    }
    m_lastTickCpuNs = cpu;
}

void CVZHeadlessDriver::advance(std::int64_t ms, std::int64_t step, std::int64_t pauseMs)
{
    if (step <= 0)
        step = 100;
    // A modal dialog that opens while time moves (a question the core asks
    // on an answer of the service) runs its own loop inside this command:
    // the command is answered then, and the driver serves the next ones
    // (the dialog's answer) while the dialog is open.
    const int level = QThread::currentThread()->loopLevel();
    QTimer nested;
    nested.setInterval(10);
    bool early = false;
    std::function<void()> serve;
    connect(&nested, &QTimer::timeout, this, [this, level, &early, &serve]() {
        if (QThread::currentThread()->loopLevel() > level)
            serveNested(early, serve);
    });
    nested.start();
    while (ms > 0) {
        const std::int64_t now = ms < step ? ms : step;
        m_clock->advance(now);
        ms -= now;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (pauseMs > 0) {
            // Real time for the peers' answers (the pulse's reply) to arrive.
            ::usleep(static_cast<useconds_t>(pauseMs) * 1000);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
}

void CVZHeadlessDriver::serveNested(bool& answered, std::function<void()>& serve)
{
    if (!answered) {
        if (m_replyTo == nullptr)
            return;
        m_replyTo->write("ok\n");
        m_replyTo->flush();
        m_answeredEarly = true;
        m_busy = false;
        serve = m_serveReplyTo;
        answered = true;
    }
    // The socket does not report new bytes again inside its own handler,
    // where the command runs: they are read here.
    if (serve)
        serve();
}

void CVZHeadlessDriver::holdHandlingDialog()
{
    // A modal dialog's own loop: the command that opened it is answered now,
    // and the next ones are served while it stays open.
    m_handlingReleased = false;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(10);
    bool early = false;
    std::function<void()> serve;
    connect(&tick, &QTimer::timeout, this, [this, &loop, &early, &serve]() {
        if (m_handlingReleased) {
            loop.quit();
            return;
        }
        serveNested(early, serve);
    });
    tick.start();
    loop.exec();
}

std::vector<std::string> CVZHeadlessDriver::execute(const std::string& line)
{
    const std::vector<std::string> w = words(line);
    if (w.empty())
        return {"error empty command"};
    if (m_busy)
        return {"error busy"};
    struct Busy
    {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(m_busy);
    // Whoever drives the client reads its log in step with its answers.
    CVZLogFile::flushHeldLines();

    const std::string& command = w[0];
    CVZHeadlessRecorder& recorder = CVZHeadlessRecorder::instance();
    if (command == "ping")
        return {"ok"};
    if (command == "http")
        return {"ok running=" + std::to_string(HTTPREQ_SLOTS - CVZHttpRequestAsync::freeSlots()) +
                " waiting=" + std::to_string(CVZHttpRequestAsync::waitingCount())};
    if (command == "http-limit") {
        // A shorter call limit, so that a test sees a call run out of time.
        SVZHttpTimeLimits limits = httpTimeLimits();
        limits.callSeconds = number(w, 1, 0);
        setHttpTimeLimits(limits);
        return {"ok " + std::to_string(httpTimeLimits().callSeconds)};
    }
    if (command == "events") {
        const size_t from = static_cast<size_t>(number(w, 1, 0));
        const std::vector<std::string> lines = recorder.lines(from);
        // The position of the first line sent: later than asked when the
        // lines before it were dropped at the recorder's bound.
        const size_t first = std::max(from, recorder.dropped());
        std::vector<std::string> out{"ok " + std::to_string(lines.size()) + " " +
                                     std::to_string(recorder.count()) + " " + std::to_string(first)};
        out.insert(out.end(), lines.begin(), lines.end());
        return out;
    }
    if (command == "watch") {
        if (w.size() > 1 && w[1] == "start") {
            m_watch.setTimerType(Qt::PreciseTimer);
            m_watch.setInterval(1);
            if (!m_watch.isActive()) {
                connect(&m_watch, &QTimer::timeout, this, &CVZHeadlessDriver::onWatchTick,
                        Qt::UniqueConnection);
                m_watch.start();
            }
            m_longestStallNs = 0;
            m_longestStallBusyNs = 0;
            m_lastTick.restart();
            m_lastTickCpuNs = threadCpuNs();
            return {"ok"};
        }
        if (w.size() > 1 && w[1] == "stop") {
            m_watch.stop();
            return {"ok"};
        }
        timespec cpu{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        const double cpuMs = static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6;
        // The tick interval itself is no stall.
        const double stallMs = std::max(0.0, static_cast<double>(m_longestStallNs) / 1e6 - 1.0);
        std::ostringstream out;
        out.setf(std::ios::fixed);
        out.precision(2);
        const double busyMs = std::min(stallMs, static_cast<double>(m_longestStallBusyNs) / 1e6);
        out << "ok stall=" << stallMs << " cpu=" << cpuMs << " busy=" << busyMs;
        return {out.str()};
    }
    if (command == "advance") {
        if (m_clock == nullptr)
            return {"error the clock is real"};
        advance(number(w, 1, 0), number(w, 2, 100), number(w, 3, 0));
        return {"ok"};
    }
    if (command == "clock-step") {
        // The wall clock jumps by the seconds given (negative: back); the
        // monotonic time the timers run on does not move.
        if (m_clock == nullptr)
            return {"error the clock is real"};
        m_clock->setUtc(m_clock->utcNow() + static_cast<std::int64_t>(number(w, 1, 0)) * 1000);
        return {"ok"};
    }

    if (command == "widget-click" || command == "widget-text" || command == "widget-rows" ||
        command == "widget-choose" || command == "screenshot") {
        if (m_widgets == nullptr)
            return {"error no widgets"};
        if (w.size() < 2)
            return {"error " + command + (command == "screenshot" ? " <path>" : " <objectName>")};
        if (command == "screenshot") {
            std::string why;
            return m_widgets->screenshot(w[1], why) ? std::vector<std::string>{"ok"}
                                                    : std::vector<std::string>{"error " + why};
        }
        if (command == "widget-click")
            return m_widgets->click(w[1]) ? std::vector<std::string>{"ok"}
                                          : std::vector<std::string>{"error no widget " + w[1]};
        if (command == "widget-rows") {
            std::string json;
            if (!m_widgets->rows(w[1], json))
                return {"error no view " + w[1]};
            return {"ok " + json};
        }
        if (command == "widget-choose") {
            if (w.size() < 3)
                return {"error widget-choose <objectName> <entry>"};
            return m_widgets->choose(w[1], w[2])
                       ? std::vector<std::string>{"ok"}
                       : std::vector<std::string>{"error no entry " + w[2] + " in " + w[1]};
        }
        std::string text;
        if (!m_widgets->text(w[1], text))
            return {"error no widget " + w[1]};
        // One line whatever the widget shows.
        return {"ok " + QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString()};
    }

    std::vector<std::string> own;
    if (m_widgets != nullptr && m_widgets->command(w, m_client, own))
        return own;

    CVZOnlineClerkClient* client = &m_client;
    if (command == "status") {
        std::string out = "ok state=" + std::to_string(client->loginState());
        out += " login=" + std::to_string(client->loginDialog() != nullptr ? 1 : 0);
        out += " main=" + std::to_string(client->mainDialog() != nullptr ? 1 : 0);
        out += " shown=" +
               std::to_string(client->mainDialog() != nullptr ? client->mainDialog()->isWindowShown() : 0);
        out += " tray=" + std::to_string(client->trayIcon() != nullptr ? 1 : 0);
        out += " lock=" + std::to_string(client->holdsLoginMutex() ? 1 : 0);
        out += " db=" + std::to_string(client->chatLogDatabase().isOpen() ? 1 : 0);
        out += " dbopen=" + std::to_string(client->userDatabaseResult());
        out += " session=" + std::to_string(client->clerkModule().sessionState());
        out += " transferred=" + std::to_string(client->countChatsTransferredToMe());
        out += " repeats=" + std::to_string(client->clerkModule().dispatchClient().repeatCheckSize());
        return {out};
    }

    auto* login = standIn<CVZHeadlessLoginWindow>(client->loginDialog());
    auto* main = standIn<CVZHeadlessMainWindow>(client->mainDialog());
    auto* tray = standIn<CVZHeadlessTrayIcon>(client->trayIcon());
    auto* settings = standIn<CVZHeadlessSettingWindow>(client->settingsWindow());
    auto* visitorBox = standIn<CVZHeadlessVisitorInBox>(client->visitorInBox());
    auto* remindBox = standIn<CVZHeadlessRemindBox>(client->remindBox());

    if (command == "login" || command == "cancel" || command == "close-login") {
        if (login == nullptr)
            return {"error no login window"};
        if (command == "cancel")
            return answer(login->clickCancel());
        if (command == "close-login") {
            login->clickClose();
            return {"ok"};
        }
        if (w.size() < 3)
            return {"error login <account> <password> [state] [remember] [auto]"};
        return answer(
            login->clickLogin(w[1], w[2], number(w, 3, 1), number(w, 4, 1) != 0, number(w, 5, 0) != 0));
    }
    if (command == "state" || command == "exit" || command == "switch" || command == "settings" ||
        command == "icon") {
        if (tray == nullptr)
            return {"error no tray icon"};
        if (command == "state")
            return answer(tray->clickState(number(w, 1, 1)));
        if (command == "exit")
            return answer(tray->clickExit(w.size() < 2 || w[1] != "no"));
        if (command == "switch")
            return answer(tray->clickSwitchUser());
        if (command == "settings")
            return answer(tray->clickSettings());
        return answer(tray->clickIcon());
    }
    if (command == "show-main" || command == "close-main" || command == "minimize-main") {
        if (main == nullptr)
            return {"error no main window"};
        if (command == "show-main")
            return answer(main->showWindow());
        if (command == "minimize-main") {
            main->setMinimized(true);
            return {"ok"};
        }
        return answer(main->clickClose());
    }
    if (command == "settings-ok" || command == "settings-cancel") {
        if (settings == nullptr)
            return {"error no settings window"};
        return answer(command == "settings-ok" ? settings->clickOk() : settings->clickCancel());
    }
    if (command == "remind-open" || command == "remind-ignore") {
        if (remindBox == nullptr)
            return {"error no remind box"};
        return answer(command == "remind-open" ? remindBox->clickOpen() : remindBox->clickIgnore());
    }
    if (command == "visitor-invite" || command == "visitor-chat" || command == "visitor-close") {
        if (visitorBox == nullptr)
            return {"error no visitor box"};
        if (command == "visitor-invite")
            return answer(visitorBox->clickInvite());
        if (command == "visitor-chat")
            return answer(visitorBox->clickChat());
        return answer(visitorBox->clickClose());
    }
    if (command == "refresh") {
        client->clerkModule().myClerkInfo().checkoutClerkInfo(1);
        return {"ok"};
    }
    if (command == "handling") {
        if (main == nullptr || main->chatHandler() == nullptr)
            return {"error no main window"};
        if (w.size() < 2 || (w[1] != "off" && w[1] != "hold" && w[1] != "release" && w.size() < 4))
            return {"error handling off | hold | release | handling <chat type id> <deal status> <remark>"};
        if (w[1] == "hold") {
            // The dialog stays open until "handling release" (or the
            // process dies); the command that opened it is answered then.
            main->setHandlingHold([this]() { holdHandlingDialog(); });
            return answer(main->chatHandler()->setRemindClassification(true));
        }
        if (w[1] == "release") {
            main->setHandlingHold(nullptr);
            m_handlingReleased = true;
            return {"ok"};
        }
        if (w[1] == "off") {
            main->setHandlingAnswer(nullptr);
            return answer(main->chatHandler()->setRemindClassification(false));
        }
        auto handling = std::make_unique<CVZHeadlessMainWindow::SVZHandlingAnswer>();
        handling->chatTypeId = number(w, 1, -1);
        handling->dealStatus = number(w, 2, 2);
        handling->remark = w[3];
        main->setHandlingAnswer(std::move(handling));
        return answer(main->chatHandler()->setRemindClassification(true));
    }
    if (command == "block") {
        if (w.size() < 2)
            return {"error block <visitor id> [state]"};
        return answer(client->setVisitorBlocked(number(w, 1, 0), number(w, 2, 1)));
    }
    if (command.rfind("chat-", 0) == 0 || command.rfind("file-", 0) == 0 || command == "invite" ||
        command == "direct" || command == "transfer" || command == "picture")
        return chatCommand(w, client->mainDialog());
    if (command.rfind("sentence-", 0) == 0)
        return sentenceCommand(w);
    return {"error unknown command " + command};
}

std::vector<std::string> CVZHeadlessDriver::sentenceCommand(const std::vector<std::string>& w)
{
    CVZOnlineClerkClient& client = m_client;
    const std::string& command = w[0];
    const auto text = [&w](size_t i) { return i < w.size() ? w[i] : std::string(); };
    if (command == "sentence-group-add")
        return answer(client.addFrequentSentenceGroup(text(1)));
    if (command == "sentence-group-rename")
        return answer(client.updateFrequentSentenceGroup(number(w, 1, -1), text(2)) ? 1 : 0);
    if (command == "sentence-group-delete")
        return answer(client.deleteFrequentSentenceGroup(number(w, 1, -1)) ? 1 : 0);
    if (command == "sentence-add")
        return answer(client.addFrequentSentence(number(w, 1, -1), text(2), text(3)));
    if (command == "sentence-change")
        return answer(client.updateFrequentSentence(number(w, 1, -1), number(w, 2, -1), number(w, 3, -1),
                                                    text(4), text(5))
                          ? 1
                          : 0);
    if (command == "sentence-delete")
        return answer(client.deleteFrequentSentence(number(w, 1, -1), number(w, 2, -1)) ? 1 : 0);
    if (command == "sentence-sync")
        return answer(client.synchronizeSentences());
    if (command == "sentence-refresh")
        return answer(w.size() > 1 ? client.checkoutWebsiteSentences(number(w, 1, -1))
                                   : client.checkoutPersonalSentences());
    if (command == "sentence-list") {
        const bool site = w.size() > 1;
        QJsonArray groups;
        const auto list =
            site ? client.websiteSentenceGroups(number(w, 1, -1)) : client.personalSentenceGroups();
        for (const TVZFrequentSentenceGroupRefer& group : list) {
            QJsonArray sentences;
            for (const TVZFrequentSentenceRefer& sentence :
                 site ? client.websiteSentences(group->id()) : client.personalSentences(group->id())) {
                sentences.append(QJsonObject{{"id", sentence->id()},
                                             {"group", sentence->groupId()},
                                             {"title", QString::fromStdString(sentence->title())},
                                             {"content", QString::fromStdString(sentence->content())},
                                             {"personal", sentence->personal()}});
            }
            groups.append(QJsonObject{{"id", group->id()},
                                      {"name", QString::fromStdString(group->name())},
                                      {"site", group->websiteId()},
                                      {"sentences", sentences}});
        }
        return {"ok " + QJsonDocument(groups).toJson(QJsonDocument::Compact).toStdString()};
    }
    return {"error unknown command " + command};
}

std::vector<std::string> CVZHeadlessDriver::chatCommand(const std::vector<std::string>& w,
                                                        CVZOnlineClerkMainDialogBase* main)
{
    IVZOnlineClerkMainDialogHandler* handler =
        main != nullptr ? dynamic_cast<IVZOnlineClerkMainDialogHandler*>(main->handler()) : nullptr;
    if (handler == nullptr)
        return {"error no main window"};
    const std::string& command = w[0];
    const auto text = [&w](size_t i) { return i < w.size() ? w[i] : std::string(); };
    const SVZContactKey visitor(1, number(w, 1, -1));
    if (command == "chat-open" || command == "chat-current") {
        const SVZContactKey contact(number(w, 1, 1), number(w, 2, -1));
        return answer(command == "chat-open" ? handler->openChat(contact, 0)
                                             : handler->setCurrentChat(contact));
    }
    if (command == "chat-send")
        return answer(handler->sendTextMessage(visitor, text(2).c_str()));
    if (command == "chat-end")
        return answer(handler->endChat(visitor));
    if (command == "chat-close")
        return answer(handler->closeVisitorChat(visitor));
    if (command == "invite")
        return answer(main->onIntiveChatting(visitor));
    if (command == "direct")
        return answer(main->onActiveChatting(visitor));
    if (command == "transfer") {
        const SVZContactKey clerk(0, number(w, 1, -1));
        return answer(handler->transferVisitor(
            clerk, SVZContactKey(CVZContact::KindVisitor, number(w, 2, -1)), text(3)));
    }
    if (command == "picture")
        return answer(handler->uploadPicture(text(2), TVZContactRefer(*m_client.findVisitor(visitor))));
    if (command == "file-send") {
        TVZContactRefer contact(*m_client.findVisitor(visitor));
        // An open chat keeps its visitor's contact while the lists are
        // cleared (a lost session): so does the send.
        if (contact->key().kind == CVZContact::KindNone && visitor.id > 0)
            contact->setKey(visitor);
        return answer(handler->sendFile(contact, text(2)));
    }
    if (command == "file-notice" || command == "file-accept") {
        TVZFrequentFileRefer file;
        if (command == "file-notice") {
            file->setFileName(text(2));
            file->setFileUrl(text(3));
            return answer(handler->sendFileNotice(visitor, file));
        }
        // An offer the window shows, by its transfer id, taken as its 接收
        // takes it: under the offered name, into the received files or the
        // folder of the path given. The answer is the core's EVZOfferAnswer.
        auto* standInMain = dynamic_cast<CVZHeadlessMainWindow*>(main);
        if (standInMain == nullptr)
            return {"error no such file offer"};
        const TVZFileTransmiterRefer shown = standInMain->transfer(number(w, 2, -1));
        const auto* offer = dynamic_cast<const CVZClerkFileReceiver*>(shown.get());
        if (offer == nullptr)
            return {"error no such file offer"};
        const std::string path = text(3);
        const std::size_t slash = path.find_last_of('/');
        const std::string folder =
            slash != std::string::npos ? path.substr(0, slash + 1) : receivedFilesFolder();
        const std::string name = offer->fileName();
        return answer(handler->acceptOffer(shown, folder + (name.empty() ? std::string("file") : name)));
    }
    return {"error unknown command " + command};
}
