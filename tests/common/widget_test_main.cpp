// Entry of the widget test programs: one QApplication (offscreen) for the
// whole run. Compiled into each of them, it replaces the shared
// QCoreApplication main: an archive member is only linked when it resolves a
// symbol, and main is already defined here.
#include <QApplication>
#include <gtest/gtest.h>

// The offscreen platform plugin keeps its screen past the application's end
// (only indirect leaks, all allocated inside Qt). Leaks of our own objects are
// direct and still reported.
extern "C" const char* __lsan_default_suppressions()
{
    // QtWebKit keeps caches of its own and of fontconfig for the whole process.
    return "leak:libqoffscreen.so\nleak:libQt5Gui.so\nleak:libQt5Core.so\nleak:libQt5WebKit.so\n"
           "leak:libfontconfig.so\n";
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
