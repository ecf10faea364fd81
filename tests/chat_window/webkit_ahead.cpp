// The web engine made ready ahead: the media framework started on a worker
// thread, and the first pages made and dropped in idle turns of the loop.
#include "VZWebKitAhead.h"

#include <QApplication>
#include <QSet>
#include <QTest>
#include <QWebPage>

#include <gtest/gtest.h>

#include <algorithm>

#include <dlfcn.h>

namespace {

using IsInitialized = int (*)();

QList<QWebPage*> webPages()
{
    return QCoreApplication::instance()->findChildren<QWebPage*>(QString(), Qt::FindDirectChildrenOnly);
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

TEST(WebKitAhead, TwoPagesAreMadeInIdleTurnsOneAtATimeAndDroppedTheSecondOnceLoaded)
{
    QSet<QWebPage*> seen;
    int thens = 0;
    bool pagesGoneAtThen = false;
    vzwebahead::preparePages([&]() {
        ++thens;
        pagesGoneAtThen = seen.size() == 2 && webPages().isEmpty();
    });
    EXPECT_TRUE(webPages().isEmpty()) << "made at once, not when the loop is idle";
    int mostAtOnce = 0;
    bool loaded = false;
    EXPECT_TRUE(QTest::qWaitFor(
        [&]() {
            const QList<QWebPage*> pages = webPages();
            mostAtOnce = std::max(mostAtOnce, static_cast<int>(pages.size()));
            for (QWebPage* page : pages) {
                if (!seen.contains(page)) {
                    seen.insert(page);
                    QObject::connect(page, &QWebPage::loadFinished, [&loaded](bool ok) { loaded = ok; });
                }
            }
            return seen.size() == 2 && pages.isEmpty() && thens > 0;
        },
        60000));
    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_TRUE(loaded) << "the chat log's template did not load";
    EXPECT_EQ(thens, 1);
    EXPECT_TRUE(pagesGoneAtThen) << "what follows runs once the engine is ready and its pages gone";
    // A second call prepares nothing more.
    bool secondThen = false;
    vzwebahead::preparePages([&]() { secondThen = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(webPages().isEmpty());
    EXPECT_FALSE(secondThen);
}

} // namespace
