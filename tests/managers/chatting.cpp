// Conversations: the talking list and its statuses, the chat partner in
// front, unread messages and file offers kept until the clerk switches, and
// the module-to-UI bridge's forwarding.

#include "managers_env.h"

#include <gtest/gtest.h>

using managertest::FakeModule;

namespace {

class ChatWindow : public managertest::RecordingMainWindow
{
public:
    std::vector<std::pair<SVZContactKey, std::string>> shown; // showChatRecord: partner, text
    std::vector<std::pair<SVZContactKey, int>> talking;       // add/update: key, status
    std::vector<SVZContactKey> switched;
    std::vector<size_t> opened; // queued messages handed to openChat
    int openResult = 0;

    int showChatRecord(TVZContactRefer contact, TVZChattingMsgRefer message) override
    {
        note("showChatRecord");
        shown.emplace_back(contact->key(), message->text);
        return 0;
    }
    int addTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status) override
    {
        note("addTalkingVisitor");
        talking.emplace_back(visitor->key(), status);
        return 0;
    }
    int updateTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status) override
    {
        note("updateTalkingVisitor");
        talking.emplace_back(visitor->key(), status);
        return 0;
    }
    int switchChatVisitor(const TVZContactRefer& contact) override
    {
        note("switchChatVisitor");
        switched.push_back(contact->key());
        return 0;
    }
    int openChat(TVZContactRefer, const std::list<TVZChattingMsgRefer>& queued) override
    {
        note("openChat");
        opened.push_back(queued.size());
        return openResult;
    }
};

class Chatting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        chat.setModule(&module);
        chat.setMainDialog(&window);
        chat.setVisitorLookup([this](const SVZContactKey& key) {
            auto it = visitors.find(key);
            return it == visitors.end() ? TVZVisitorRefer() : it->second;
        });
        for (int id : {11, 12, 13})
            addVisitor(id, module.own.clerkId());
        addVisitor(20, 55); // served by another clerk
    }
    void addVisitor(int id, int receptionClerk)
    {
        TVZVisitorRefer visitor;
        visitor->setKey(1, id);
        visitor->setReceptionClerkId(receptionClerk);
        visitors[SVZContactKey(1, id)] = visitor;
    }
    static TVZChattingMsgRefer message(const std::string& text)
    {
        TVZChattingMsgRefer msg;
        msg->text = text;
        return msg;
    }

    FakeModule module;
    ChatWindow window;
    std::map<SVZContactKey, TVZVisitorRefer> visitors;
    CVZOnlineClerkChattingManagement chat;
    const SVZContactKey v11{1, 11}, v12{1, 12}, v13{1, 13}, other{1, 20}, unknown{1, 99};
};

TEST_F(Chatting, FirstVisitorOfAnEmptyListComesToTheFrontWithStatusCleared)
{
    EXPECT_EQ(chat.addTalkingVisitor(v11, 2), 0);
    EXPECT_TRUE(chat.isCurrentChat(v11));
    EXPECT_EQ(chat.talkingStatus(v11), 0);
    EXPECT_EQ(chat.lastActiveKey(), v11) << "set after the switch, by the add itself";
    EXPECT_EQ(chat.addTalkingVisitor(v12, 2), 0);
    EXPECT_TRUE(chat.isCurrentChat(v11)) << "a second visitor does not replace the first";
    EXPECT_EQ(window.switched, std::vector<SVZContactKey>{v11});
}

TEST_F(Chatting, StatusRisesNeverFallsAndOnlyZeroClears)
{
    chat.addTalkingVisitor(v11, 0);
    chat.addTalkingVisitor(v12, 4);
    struct Case
    {
        int status;
        int result;
        int after;
    };
    for (const Case& c :
         {Case{2, -5, 4}, Case{4, -5, 4}, Case{0, 0, 0}, Case{1, 0, 1}, Case{3, 0, 3}, Case{3, -5, 3}}) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(chat.updateTalkingStatus(v12, c.status), c.result);
        EXPECT_EQ(chat.talkingStatus(v12), c.after);
    }
    EXPECT_EQ(chat.updateTalkingStatus(v13, 2), -4);
    EXPECT_EQ(chat.updateTalkingStatus(unknown, 2), -3);
    chat.addTalkingVisitor(v12, 2); // adding overwrites whatever was there
    EXPECT_EQ(chat.talkingStatus(v12), 2);
}

TEST_F(Chatting, MessagesOfAVisitorNotInFrontWaitAndShowInOrderOnce)
{
    chat.addTalkingVisitor(v11, 0);
    chat.addTalkingVisitor(v12, 2);
    for (const char* text : {"a", "b", "c"})
        EXPECT_EQ(chat.onChatMessage(v12, message(text)), 0);
    EXPECT_EQ(window.count("showChatRecord"), 0);
    EXPECT_EQ(chat.onChatMessage(v11, message("front")), 0);
    ASSERT_EQ(window.shown.size(), 1u) << "the partner's message is shown at once";

    EXPECT_EQ(chat.setCurrentChat(v12), 0);
    ASSERT_EQ(window.shown.size(), 4u);
    EXPECT_EQ(window.shown[1].second, "a");
    EXPECT_EQ(window.shown[2].second, "b");
    EXPECT_EQ(window.shown[3].second, "c");
    EXPECT_EQ(chat.talkingStatus(v12), 0);
    EXPECT_EQ(window.calls.back(), "showVisitorInputting");
    window.calls.clear();
    EXPECT_EQ(chat.setCurrentChat(v12), 0);
    EXPECT_TRUE(window.calls.empty()) << "the partner in front again: nothing at all";
}

TEST_F(Chatting, MessagesThatCannotBeShownAreDropped)
{
    EXPECT_EQ(chat.onChatMessage(unknown, message("x")), -3);
    EXPECT_EQ(chat.onChatMessage(SVZContactKey(0, 5), message("x")), 0);
    chat.setMainDialog(nullptr);
    EXPECT_EQ(chat.onChatMessage(v11, message("x")), -2);
    chat.setModule(nullptr);
    EXPECT_EQ(chat.onChatMessage(v11, message("x")), -1);
    EXPECT_EQ(chat.unreadCount(v11), 0u);
}

TEST_F(Chatting, VisitorOfAnotherClerkIsSwitchedToButReported)
{
    EXPECT_EQ(chat.setCurrentChat(other), -4);
    EXPECT_TRUE(chat.isCurrentChat(other));
    EXPECT_EQ(chat.setCurrentChat(other), -4);
    EXPECT_EQ(window.count("switchChatVisitor"), 2) << "switched again although in front";
    EXPECT_EQ(chat.setCurrentChat(SVZContactKey(0, 5)), 0);
    EXPECT_TRUE(chat.isCurrentChat(other));
}

TEST_F(Chatting, RemovingTheLastVisitorClosesTheChatAndKeepsItsQueues)
{
    chat.addTalkingVisitor(v11, 0);
    chat.addTalkingVisitor(v12, 2);
    chat.onChatMessage(v12, message("old"));
    EXPECT_EQ(chat.removeTalkingVisitor(v12), 0);
    EXPECT_EQ(window.count("closeChat"), 0);
    EXPECT_EQ(chat.removeTalkingVisitor(v12), -1);
    EXPECT_EQ(chat.removeTalkingVisitor(v11), 0);
    EXPECT_EQ(window.count("closeChat"), 1);
    EXPECT_EQ(chat.currentContact()->key(), SVZContactKey());

    chat.addTalkingVisitor(v12, 2); // listed again: the old message comes first
    ASSERT_FALSE(window.shown.empty());
    EXPECT_EQ(window.shown.front().second, "old");
}

TEST_F(Chatting, OpeningAChatHandsOverTheQueueUnlessTheWindowRefuses)
{
    for (const char* text : {"a", "b", "c"})
        chat.onChatMessage(v13, message(text));
    window.openResult = 7;
    EXPECT_EQ(chat.openVisitorChat(v13), 7);
    EXPECT_EQ(chat.unreadCount(v13), 3u);
    EXPECT_FALSE(chat.isCurrentChat(v13));
    window.openResult = 0;
    EXPECT_EQ(chat.openVisitorChat(v13), 0);
    EXPECT_EQ(window.opened, (std::vector<size_t>{3, 3}));
    EXPECT_EQ(chat.unreadCount(v13), 0u);
    EXPECT_TRUE(chat.isCurrentChat(v13));
    EXPECT_EQ(window.count("updateUnreadMsgVisitor"), 1);
    EXPECT_EQ(window.count("switchChatVisitor"), 0);
    EXPECT_FALSE(chat.isTalking(v13)) << "opening does not list the visitor";
}

TEST_F(Chatting, FileOffersWaitForTheSwitch)
{
    chat.addTalkingVisitor(v11, 0);
    chat.addTalkingVisitor(v12, 2);
    EXPECT_EQ(chat.addFileTransmitNotice(v12, TVZFileTransmiterRefer()), 0);
    EXPECT_EQ(chat.talkingStatus(v12), 4);
    EXPECT_EQ(window.count("onFileSendStart"), 0);
    chat.setCurrentChat(v12);
    EXPECT_EQ(window.count("onFileSendStart"), 1);
    chat.setCurrentChat(v11);
    chat.setCurrentChat(v12);
    EXPECT_EQ(window.count("onFileSendStart"), 1);
}

TEST_F(Chatting, ClearForgetsEverything)
{
    chat.addTalkingVisitor(v11, 0);
    chat.onChatMessage(v12, message("x"));
    chat.clear();
    EXPECT_FALSE(chat.isTalking(v11));
    EXPECT_EQ(chat.unreadCount(v12), 0u);
    EXPECT_EQ(chat.currentContact()->key(), SVZContactKey());
}

TEST(ModuleUI, VisitorInFrontAlsoGetsItsChatTitleRefreshed)
{
    managertest::RecordingMainWindow window;
    CVZOnlineClerkModuleUI ui;
    ui.setMainDialog(&window);
    const SVZContactKey front(1, 5);
    ui.setCurrentChatTest([&](const SVZContactKey& key) { return key == front; });
    TVZVisitorRefer shown;
    shown->setKey(front);
    TVZVisitorRefer other;
    other->setKey(1, 6);
    ui.updateVisitor(other);
    ui.updateVisitor(shown);
    ui.deleteVisitor(shown);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"updateVisitor", "updateVisitor", "updateVisitorInfo",
                                                      "deleteVisitor", "updateVisitorInfo"}));
}

TEST(ModuleUI, WithoutMainWindowNothingHappensAndNoReferenceIsKept)
{
    CVZOnlineClerkModuleUI ui;
    TVZClerkRefer clerk;
    TVZVisitorRefer visitor;
    ui.addClerk(clerk);
    ui.updateVisitor(visitor);
    EXPECT_EQ(ui.updateClerkStatus(clerk, 1), -1);
    ui.resetUI();
    EXPECT_EQ(clerk.refCount(), 1);
    EXPECT_EQ(visitor.refCount(), 1);
}

} // namespace
