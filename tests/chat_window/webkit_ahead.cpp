// The web engine made ready ahead: the media framework started on a worker
// thread, and the first page made and dropped in idle turns of the loop.
#include "VZWebKitAhead.h"

#include <QApplication>
#include <QTest>
#include <QWebPage>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using IsInitialized = int (*)();

int webPagesOfTheApplication()
{
    return QCoreApplication::instance()
        ->findChildren<QWebPage*>(QString(), Qt::FindDirectChildrenOnly)
        .size();
}

TEST(WebKitAhead, TheMediaFrameworkIsStartedOffTheGuiThreadWithoutAnyPage)
{
    const auto initialized = reinterpret_cast<IsInitialized>(::dlsym(RTLD_DEFAULT, "gst_is_initialized"));
    ASSERT_NE(initialized, nullptr) << "the web view's media framework is not in the process";
    // Each test runs in a process of its own: nothing made a page before.
    ASSERT_EQ(initialized(), 0);
    vzwebahead::startMediaFramework();
    vzwebahead::startMediaFramework(); // once per process
    EXPECT_TRUE(QTest::qWaitFor([&]() { return initialized() != 0; }, 60000));
}

TEST(WebKitAhead, TheFirstPageIsMadeInIdleTurnsAndDroppedOnceLoaded)
{
    vzwebahead::preparePages();
    EXPECT_EQ(webPagesOfTheApplication(), 0) << "made at once, not when the loop is idle";
    bool seen = false;
    EXPECT_TRUE(QTest::qWaitFor(
        [&]() {
            seen = seen || webPagesOfTheApplication() > 0;
            return seen && webPagesOfTheApplication() == 0;
        },
        60000));
    EXPECT_TRUE(seen);
    // A second call prepares nothing more.
    vzwebahead::preparePages();
    QCoreApplication::processEvents();
    EXPECT_EQ(webPagesOfTheApplication(), 0);
}

} // namespace
