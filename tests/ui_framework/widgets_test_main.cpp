// Entry of the widget tests: a QApplication (offscreen) in place of the
// QCoreApplication of the other test programs, since widgets need one.
// Being an object file of the program, this main wins over the shared one.
#include <QApplication>
#include <gtest/gtest.h>

// Qt's offscreen platform never frees its screen; the leak checker is told
// about those objects alone (a leaked widget of ours is still reported by
// the frame that allocated it).
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:QObject::QObject\n";
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
