// The UI object registry, the dialog/handler ownership and the event callback.

#include "VZDialogInterfaces.h"
#include "VZUIBase.h"

#include <gtest/gtest.h>

namespace {

int g_deletedHandlers = 0;
int g_deletedDialogs = 0;
int g_created = 0;

class CountingHandler : public IVZSystemSettingWindowHandler
{
public:
    ~CountingHandler() override { ++g_deletedHandlers; }
    int apply(const CVZSystemSetting&) override { return 0; }
    int closed() override { return 0; }
};

class FakeSettingWindow : public CVZSystemSettingWindowBase
{
public:
    explicit FakeSettingWindow(int tag = 0) : tag(tag) {}
    ~FakeSettingWindow() override { ++g_deletedDialogs; }
    vzuibase::IVZUIControlBase* getUIControl() override { return nullptr; }
    int setSystemSetting(const CVZSystemSetting&) override { return 0; }
    int tag;
};

class FakeTray : public CVZSystemTrayIconBase
{
public:
    vzuibase::IVZUIControlBase* getUIControl() override { return nullptr; }
    void showTrayIcon() override {}
    void hideTrayIcon() override {}
    void destroyTrayIcon() override {}
    int updateMenu() override { return -1; }
    void setStateIcon(int) override {}
    void setUserText(std::string, std::string) override {}
    void startBlink(int) override {}
    void setToolTip(std::string) override {}
    void stopBlink() override {}
};

vzuibase::CVZDialogBase* makeFirst()
{
    ++g_created;
    return new FakeSettingWindow(1);
}
vzuibase::CVZDialogBase* makeSecond()
{
    ++g_created;
    return new FakeSettingWindow(2);
}
vzuibase::CVZDialogBase* makeTray()
{
    return new FakeTray;
}

int g_lastMessageBoxArgs[5];
class FakeMessageBox : public vzuibase::CVZMessageBoxBase
{
public:
    explicit FakeMessageBox(int parent, int magic) : parent(parent), magic(magic) {}
    ~FakeMessageBox() override { ++g_deletedDialogs; }
    vzuibase::IVZUIControlBase* getUIControl() override { return nullptr; }
    void reserved() override {}
    int showBox(std::intptr_t a, std::intptr_t b, std::intptr_t c, std::intptr_t d, std::intptr_t p) override
    {
        const std::intptr_t values[5] = {a, b, c, d, p};
        for (int i = 0; i < 5; ++i)
            g_lastMessageBoxArgs[i] = int(values[i]);
        return magic == 1223423 ? 77 : -1;
    }
    int parent;
    int magic;
};
vzuibase::CVZDialogBase* makeBox(int parent, int magic)
{
    return new FakeMessageBox(parent, magic);
}

std::vector<std::pair<unsigned, int>> g_events;
int recordEvent(unsigned kind, int flag)
{
    g_events.emplace_back(kind, flag);
    return int(kind) * 10;
}

} // namespace

// The registries are process-wide and start empty: this runs first in the binary.
TEST(UiRegistry, AStartsEmptyAndUnknownTypesGiveNull)
{
    EXPECT_EQ(vzuibase::creatorCount(), 0);
    EXPECT_EQ(vzuibase::creatorCount2(), 0);
    EXPECT_EQ(vzuibase::eventCallback(), nullptr);
    EXPECT_EQ(vzuibase::fireEvent(5, 1), 0); // nothing installed: nothing happens
    EXPECT_EQ(vzuibase::createObject(typeid(CVZOnlineClerkMainDialogBase)), nullptr);
    EXPECT_EQ(vzuibase::createObject<CVZMessageRemindBoxBase>(), nullptr);
    EXPECT_EQ(vzuibase::showMessageBox(1, 2, 3, 4, 5), 0);
}

TEST(UiRegistry, SecondRegistrationReplacesFirstAndTypesStaySeparate)
{
    g_created = 0;
    vzuibase::registerCreator(typeid(CVZSystemSettingWindowBase), &makeFirst);
    vzuibase::registerCreator(typeid(CVZSystemSettingWindowBase), &makeSecond);
    vzuibase::registerCreator(typeid(CVZSystemTrayIconBase), &makeTray);
    EXPECT_EQ(vzuibase::creatorCount(), 2);

    std::unique_ptr<CVZSystemSettingWindowBase> window(vzuibase::createObject<CVZSystemSettingWindowBase>());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(static_cast<FakeSettingWindow*>(window.get())->tag, 2);
    EXPECT_EQ(g_created, 1);

    std::unique_ptr<CVZSystemTrayIconBase> tray(vzuibase::createObject<CVZSystemTrayIconBase>());
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->getUIControl(), nullptr);
    tray->setLoginState(4);
    EXPECT_EQ(tray->loginState(), 4);

    // A derived or base type is a different key.
    EXPECT_EQ(vzuibase::createObject(typeid(vzuibase::CVZDialogBase)), nullptr);
}

TEST(UiRegistry, TypedCreateDeletesAnObjectOfTheWrongType)
{
    vzuibase::registerCreator(typeid(CVZVisitorInNotifyBoxBase), &makeFirst); // a mistake in main
    g_deletedDialogs = 0;
    EXPECT_EQ(vzuibase::createObject<CVZVisitorInNotifyBoxBase>(), nullptr);
    EXPECT_EQ(g_deletedDialogs, 1);
}

TEST(UiRegistry, DialogOwnsItsHandlerOnce)
{
    g_deletedHandlers = 0;
    g_deletedDialogs = 0;
    {
        auto* dialog = new FakeSettingWindow;
        auto* handler = new CountingHandler;
        dialog->setHandler(handler);
        handler->setDialog(dialog);
        EXPECT_EQ(handler->dialog(), dialog);
        EXPECT_EQ(dialog->handler(), handler);
        dialog->setHandler(handler); // the same handler again: still one owner
        delete dialog;
    }
    EXPECT_EQ(g_deletedHandlers, 1);
    EXPECT_EQ(g_deletedDialogs, 1);

    { // a replaced handler goes at once
        FakeSettingWindow dialog;
        dialog.setHandler(new CountingHandler);
        dialog.setHandler(new CountingHandler);
        EXPECT_EQ(g_deletedHandlers, 2);
    }
    EXPECT_EQ(g_deletedHandlers, 3);

    { // a dialog without a handler deletes nothing else
        FakeSettingWindow dialog;
    }
    EXPECT_EQ(g_deletedHandlers, 3);
}

TEST(UiRegistry, SecondRegistryRefusesZeroAndShowsMessageBoxes)
{
    vzuibase::registerCreator2(typeid(vzuibase::CVZMessageBoxBase), &makeBox);
    EXPECT_EQ(vzuibase::createObject2(typeid(vzuibase::CVZMessageBoxBase), 0, 5), nullptr);
    std::unique_ptr<vzuibase::CVZDialogBase> box(
        vzuibase::createObject2(typeid(vzuibase::CVZMessageBoxBase), 3, 9));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(static_cast<FakeMessageBox*>(box.get())->parent, 3);

    g_deletedDialogs = 0;
    EXPECT_EQ(vzuibase::showMessageBox(11, 12, 13, 14, 15), 77);
    EXPECT_EQ(g_deletedDialogs, 1); // the box is deleted after use
    EXPECT_EQ(g_lastMessageBoxArgs[0], 11);
    EXPECT_EQ(g_lastMessageBoxArgs[4], 15);
    EXPECT_EQ(vzuibase::showMessageBox(11, 12, 13, 14, 0), 0); // parent 0: no box
}

TEST(UiRegistry, FireEventCallsTheInstalledCallback)
{
    g_events.clear();
    vzuibase::setEventCallback(&recordEvent);
    EXPECT_EQ(vzuibase::eventCallback(), &recordEvent);
    EXPECT_EQ(vzuibase::fireEvent(7, 1), 70);
    EXPECT_EQ(vzuibase::fireEvent(9, 0), 90);
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0], std::make_pair(7u, 1));
    vzuibase::setEventCallback(nullptr);
    EXPECT_EQ(vzuibase::fireEvent(7, 1), 0);
    EXPECT_EQ(g_events.size(), 2u);
}
