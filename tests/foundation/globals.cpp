// The process-wide objects exist before main with their initial values, and
// later objects find them (the order of construction does not matter: each
// is a function-local static).

#include "VZAppFolders.h"
#include "VZTimer.h"
#include "VZUIBase.h"
#include "vztest_pump.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ProcessGlobals, InitialStateBeforeTheControllerStarts)
{
    EXPECT_EQ(vzuibase::creatorCount(), 0);
    EXPECT_EQ(vzuibase::creatorCount2(), 0);
    EXPECT_EQ(vzuibase::eventCallback(), nullptr);
    EXPECT_TRUE(timerRegistry().empty());

    // Every path text is empty until the start fills it, but the launcher's name.
    const std::pair<const char*, std::string (*)()> paths[] = {
        {"program folder", &programFolder},
        {"program path", &programPath},
        {"program file name", &programFileName},
        {"public folder", &publicFolder},
        {"user folder", &userFolder},
        {"documents folder", &documentsFolder},
        {"user emoticon folder", &userEmotionFolder},
        {"received-files folder", &receivedFilesFolder},
        {"program emoticon folder", &programEmotionFolder},
        {"skin folder", &skinFolder},
        {"sound folder", &soundFolder},
        {"head-images folder", &headImagesFolder},
        {"module-icons folder", &moduleIconsFolder},
    };
    for (const auto& path : paths)
        EXPECT_EQ(path.second(), "") << path.first;
    EXPECT_EQ(launcherFileName(), "KWZKFLauncher.exe");
}

namespace {

struct CountingTimer : CVZTimer
{
    int ticks = 0;
    void onTimer() override
    {
        ++ticks;
        stop();
    }
};

} // namespace

TEST(ProcessGlobals, TimerMadeAfterStartIsFoundByTheTimerProcedure)
{
    auto timer = std::make_unique<CountingTimer>();
    EXPECT_EQ(timerRegistry().size(), 1u);
    ASSERT_TRUE(timer->start(10));
    ASSERT_TRUE(vztest::pumpUntil([&] { return timer->ticks == 1; }, 5000));
    timer.reset();
    EXPECT_TRUE(timerRegistry().empty());
}
