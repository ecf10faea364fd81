// kwzkf_screenshots [--list] [--only NAME...] [FOLDER]
// Writes a PNG of every registered shot into FOLDER (default: a new folder
// under the temporary folder) and prints the folder as its last line. Runs on
// any Qt platform: offscreen by default, a real or virtual X display when
// QT_QPA_PLATFORM says so (scripts/screenshots uses Xvfb when it has it).
#include "ScreenshotRegistry.h"

#include "VZAppFolders.h"
#include "VZSkinObject.h"
#include "VZUIUtility.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <set>

// A sanitizer build reports Qt's own platform objects kept past the end;
// leaks of our objects are direct and still reported.
extern "C" const char* __lsan_default_suppressions()
{
    // QtWebKit keeps caches of its own and of fontconfig for the whole
    // process; under X the platform keeps its session bus connection.
    return "leak:libqoffscreen.so\nleak:libqxcb.so\nleak:libQt5Gui.so\nleak:libQt5Core.so\nleak:libQt5XcbQpa."
           "so\nleak:libQt5WebKit.so\nleak:libfontconfig.so\nleak:libdbus-1.so\n";
}

std::map<std::string, VZScreenshotFactory>& screenshotRegistry()
{
    static std::map<std::string, VZScreenshotFactory> registry;
    return registry;
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initKwzkfResources();
    // Links in the skin's colour, as the client's application shows them.
    useSkinLinkColour();
    // An installed client's program folder, as the client finds its own:
    // the skin, emoticon and sound folders beside it.
    if (qEnvironmentVariableIsEmpty("KWZKF_PROGRAM_DIR"))
        setProgramFolderOverride(KWZKF_ARTWORK_DIR "/program/");

    QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--list"))) {
        for (const auto& shot : screenshotRegistry())
            std::printf("%s\n", shot.first.c_str());
        return 0;
    }
    std::set<std::string> only;
    for (int i = args.indexOf(QStringLiteral("--only")); i >= 0; i = args.indexOf(QStringLiteral("--only"))) {
        if (i + 1 < args.size())
            only.insert(args[i + 1].toStdString());
        args.erase(args.begin() + i, args.begin() + std::min(i + 2, int(args.size())));
    }
    QString folder = args.isEmpty() ? QString() : args.first();
    if (folder.isEmpty()) {
        QTemporaryDir made(QDir::tempPath() + QStringLiteral("/kwzkf-screenshots-XXXXXX"));
        made.setAutoRemove(false);
        folder = made.path();
    }
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }

    int failures = 0;
    int written = 0;
    for (const auto& [name, make] : screenshotRegistry()) {
        if (!only.empty() && !only.count(name))
            continue;
        std::unique_ptr<QWidget> widget = make();
        if (!widget) {
            std::fprintf(stderr, "%s: no widget\n", name.c_str());
            ++failures;
            continue;
        }
        // A pop-up would grab the mouse and close on the next shot: picture it
        // as a plain tool window.
        if (widget->windowType() == Qt::Popup)
            widget->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        widget->show();
        if (!QTest::qWaitForWindowExposed(widget.get(), 60000))
            std::fprintf(stderr, "%s: window not exposed, pictured anyway\n", name.c_str());
        QApplication::processEvents();
        const QString path = QDir(folder).filePath(QString::fromStdString(name) + QStringLiteral(".png"));
        if (!widget->grab().save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", name.c_str(), qPrintable(path));
            ++failures;
            continue;
        }
        ++written;
        widget->hide();
    }
    std::fprintf(stderr, "%d pictures written, %d failed\n", written, failures);
    std::printf("%s\n", qPrintable(QDir(folder).absolutePath()));
    return failures == 0 ? 0 : 1;
}
