// kwzkf_screenshots [--list] [--untranslated] [--only NAME...] [FOLDER]
// Writes a PNG of every registered shot into FOLDER (default: a new folder
// under the temporary folder) and prints the folder as its last line. Runs on
// any Qt platform: offscreen by default, a real or virtual X display when
// QT_QPA_PLATFORM says so (scripts/screenshots uses Xvfb when it has it).
// The windows speak the locale's language as in the client (LANG=zh_TW.UTF-8
// pictures them in Traditional Chinese).
// --untranslated writes no picture: under zh_TW it prints every text a shot
// shows that still holds a text the Traditional catalogue translates, and
// exits 1 when there is one. A reader sorts them: the shots' own captions
// and sample data (visitor names, sites) show among the windows' texts.
#include "ScreenshotRegistry.h"
#include "UntranslatedTexts.h"

#include "VZAppFolders.h"
#include "VZApplication.h"
#include "VZSkinObject.h"
#include "VZUIUtility.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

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
    // The client's translations and font for the locale; links in the skin's
    // colour, as the client's application shows them.
    QTranslator qtTranslator;
    QTranslator translator;
    CVZApplication::settle(CVZApplication::languageOf(QLocale::system().name()), qtTranslator, translator);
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
    const bool untranslated = args.removeAll(QStringLiteral("--untranslated")) > 0;
    QHash<QString, QString> catalogue;
    if (untranslated) {
        catalogue = readTraditionalCatalogue(QString::fromUtf8(KWZKF_TRADITIONAL_CATALOGUE));
        if (catalogue.isEmpty()) {
            std::fprintf(stderr, "cannot read %s\n", KWZKF_TRADITIONAL_CATALOGUE);
            return 1;
        }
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
    int checked = 0;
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
        if (untranslated) {
            const QStringList found = untranslatedTexts(widget.get(), catalogue);
            for (const QString& line : found)
                std::printf("%s: %s\n", name.c_str(), qPrintable(line));
            failures += found.size();
            ++checked;
            widget->hide();
            continue;
        }
        const QString path = QDir(folder).filePath(QString::fromStdString(name) + QStringLiteral(".png"));
        if (!widget->grab().save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", name.c_str(), qPrintable(path));
            ++failures;
            continue;
        }
        ++written;
        widget->hide();
    }
    if (untranslated) {
        std::fprintf(stderr, "%d shots checked, %d untranslated texts\n", checked, failures);
        return failures == 0 && checked > 0 ? 0 : 1;
    }
    std::fprintf(stderr, "%d pictures written, %d failed\n", written, failures);
    std::printf("%s\n", qPrintable(QDir(folder).absolutePath()));
    return failures == 0 ? 0 : 1;
}
