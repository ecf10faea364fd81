// The driver's widget commands reach the real windows' widgets through the
// program's finder, with the words decoded, and answer on one line; without
// a finder (the stand-ins) every one of them says so.
#include "VZHeadlessDriver.h"
#include "VZOnlineClerkClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Answers for the names "table", "sites" and "label" only; keeps what it was asked.
class FakeWidgets : public IVZDriverWidgets
{
public:
    bool click(const std::string& objectName) override
    {
        asked.push_back("click " + objectName);
        return objectName == "label";
    }
    bool text(const std::string& objectName, std::string& out) override
    {
        asked.push_back("text " + objectName);
        out = "访客数 5 人\n第二行";
        return objectName == "label";
    }
    bool rows(const std::string& objectName, std::string& json) override
    {
        asked.push_back("rows " + objectName);
        json = R"([["王先生","对话 邀请"]])";
        return objectName == "table";
    }
    bool choose(const std::string& objectName, const std::string& entry) override
    {
        asked.push_back("choose " + objectName + "|" + entry);
        return objectName == "sites" && entry == "示例 论坛";
    }
    bool screenshot(const std::string& path, std::string& error) override
    {
        asked.push_back("screenshot " + path);
        error = "no window is shown";
        return path == "/tmp/a b.png";
    }
    // Owns "tray-menu" and "menu-click" only.
    bool command(const std::vector<std::string>& words, CVZOnlineClerkClient&, Lines& out) override
    {
        std::string all;
        for (const std::string& word : words)
            all += (all.empty() ? "" : "|") + word;
        asked.push_back("command " + all);
        if (words[0] != "tray-menu" && words[0] != "menu-click")
            return false;
        out = {"ok " + words.back()};
        return true;
    }

    std::vector<std::string> asked;
};

TEST(DriverWidgets, EachCommandReachesTheFinderWithItsWordsDecodedAndAnswersOnOneLine)
{
    CVZOnlineClerkClient client;
    CVZHeadlessDriver driver(nullptr, client);
    FakeWidgets widgets;
    driver.setWidgets(&widgets);
    struct Case
    {
        const char* command;
        const char* asked;
        Lines expected;
    } const cases[] = {
        {"widget-click label", "click label", {"ok"}},
        {"widget-click nothing", "click nothing", {"error no widget nothing"}},
        {"widget-text label",
         "text label",
         {"ok %E8%AE%BF%E5%AE%A2%E6%95%B0%205%20%E4%BA%BA%0A%E7%AC%AC%E4%BA%8C%E8%A1%8C"}},
        {"widget-rows table", "rows table", {R"(ok [["王先生","对话 邀请"]])"}},
        {"widget-rows label", "rows label", {"error no view label"}},
        {"widget-choose sites %E7%A4%BA%E4%BE%8B%20%E8%AE%BA%E5%9D%9B", "choose sites|示例 论坛", {"ok"}},
        {"widget-choose sites other", "choose sites|other", {"error no entry other in sites"}},
        {"screenshot /tmp/a%20b.png", "screenshot /tmp/a b.png", {"ok"}},
        {"screenshot /nowhere/x.png", "screenshot /nowhere/x.png", {"error no window is shown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        widgets.asked.clear();
        EXPECT_EQ(driver.execute(c.command), c.expected);
        EXPECT_EQ(widgets.asked, Lines{c.asked});
    }

    // A command short of its words asks nothing.
    widgets.asked.clear();
    EXPECT_EQ(driver.execute("widget-choose sites"), Lines{"error widget-choose <objectName> <entry>"});
    EXPECT_EQ(driver.execute("screenshot"), Lines{"error screenshot <path>"});
    EXPECT_EQ(driver.execute("widget-rows"), Lines{"error widget-rows <objectName>"});
    EXPECT_TRUE(widgets.asked.empty());
}

TEST(DriverWidgets, RealWindowsAnswerTheirOwnCommandsAndLeaveTheRestToTheDriver)
{
    CVZOnlineClerkClient client;
    CVZHeadlessDriver driver(nullptr, client);
    FakeWidgets widgets;
    driver.setWidgets(&widgets);
    EXPECT_EQ(driver.execute("menu-click %E9%80%80%E5%87%BA"), Lines{"ok 退出"});
    EXPECT_EQ(widgets.asked, Lines{"command menu-click|退出"});
    // Not theirs: the driver's own answer (no controller has signed in here).
    widgets.asked.clear();
    EXPECT_EQ(driver.execute("transfer 5002 70101"), Lines{"error no main window"});
    EXPECT_EQ(widgets.asked, Lines{"command transfer|5002|70101"});
    EXPECT_EQ(driver.execute("exit yes"), Lines{"error no tray icon"});
}

TEST(DriverWidgets, StandInsHaveNoWidgetsForAnyWidgetCommand)
{
    CVZOnlineClerkClient client;
    CVZHeadlessDriver driver(nullptr, client);
    for (const char* command :
         {"widget-click a", "widget-text a", "widget-rows a", "widget-choose a b", "screenshot /tmp/x.png"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(driver.execute(command), Lines{"error no widgets"});
    }
}

} // namespace
