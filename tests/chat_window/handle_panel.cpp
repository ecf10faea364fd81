// The chat panel's conversation handling as the core asks for it through the
// main window: the dialog names the visitor and gets the chat types of the
// visitor's site and the choice last submitted for that visitor, and what the clerk submits reaches the core
// as a chat type id, a state and a remark for the visitor shown when it opened.
#include "chat_fixture.h"

#include "VZButton.h"
#include "VZComboBox.h"
#include "VZConversationsHandleWidget.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include <functional>
#include <string>

namespace handle_panel_test {

constexpr int kHandleSite = 302;

class ChatHandle : public vztest::ChatPanelTest
{
protected:
    // What the clerk does in the dialog the next time it opens; the dialog
    // seen is kept for the checks.
    void answerDialog(int typeIndex, int stateIndex, const QString& remark, int result = QDialog::Accepted)
    {
        boxes.answer([=](QDialog& box) {
            auto& dialog = dynamic_cast<CVZConversationsHandleWidget&>(box);
            seen = {dialog.chatTypeCombo()->currentIndex(), dialog.handleStateCombo()->currentIndex(),
                    dialog.remarkEdit()->toPlainText(), dialog.chatTypeCombo()->count()};
            dialog.chatTypeCombo()->setCurrentIndex(typeIndex);
            dialog.handleStateCombo()->setCurrentIndex(stateIndex);
            dialog.remarkEdit()->setPlainText(remark);
            if (result == QDialog::Accepted)
                dialog.submitButton()->click();
            else
                dialog.cancelButton()->click();
            return dialog.result();
        });
    }

    std::vector<std::string> deals() const
    {
        std::vector<std::string> saved;
        for (const std::string& call : log.calls) {
            if (call.rfind("saveChatDeal", 0) == 0)
                saved.push_back(call);
        }
        return saved;
    }

    struct Seen
    {
        int typeIndex = -2;
        int stateIndex = -2;
        QString remark;
        int typeCount = -1;
    };
    Seen seen;
};

TEST_F(ChatHandle, TheCoresRequestOpensTheDialogForTheShownVisitorsSite)
{
    handler->chatTypes = {{3, "售前"}, {7, "售后"}};
    openChatWith(addVisitor(7201, VisitorChatting, "张三", kHandleSite));
    answerDialog(1, CVZConversationsHandleWidget::StateIndexHandled, QStringLiteral("已回访 & <b>OK</b>"));
    log.calls.clear();

    window->showConversationHandle(1);

    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].className, QStringLiteral("CVZConversationsHandleWidget"));
    EXPECT_EQ(boxes.records[0].width, 350);
    EXPECT_EQ(boxes.records[0].height, 286);
    EXPECT_EQ(log.count("chatTypeNames " + std::to_string(kHandleSite)), 1);
    EXPECT_EQ(seen.typeCount, 2);
    EXPECT_EQ(deals(), (std::vector<std::string>{"saveChatDeal 7201 7 1 已回访 & <b>OK</b>"}));
}

TEST_F(ChatHandle, EachChoiceIsSavedAsTheCoreKeepsIt)
{
    struct Case
    {
        const char* what;
        std::map<int, std::string> types;
        int typeIndex;
        int stateIndex;
        std::vector<std::string> saved;
    };
    const Case cases[] = {
        {"handled, the second type", {{3, "A"}, {7, "B"}}, 1, 1, {"saveChatDeal 7211 7 1 r"}},
        {"not handled, the first type", {{3, "A"}, {7, "B"}}, 0, 0, {"saveChatDeal 7211 3 2 r"}},
        {"types listed by id", {{9, "A"}, {1, "B"}}, 0, 1, {"saveChatDeal 7211 1 1 r"}},
        {"no chat types", {}, 0, 1, {"saveChatDeal 7211 -1 1 r"}},
        {"no type chosen", {{3, "A"}}, -1, 0, {"saveChatDeal 7211 -1 2 r"}},
    };
    openChatWith(addVisitor(7211, VisitorChatting, "李四", kHandleSite));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handler->chatTypes = c.types;
        answerDialog(c.typeIndex, c.stateIndex, QStringLiteral("r"));
        log.calls.clear();
        panel->showConversationHandle(1);
        EXPECT_EQ(deals(), c.saved);
    }
}

TEST_F(ChatHandle, EachDialogNamesItsVisitorAndStartsFromThatVisitorsOwnLastChoice)
{
    handler->chatTypes = {{3, "A"}, {7, "B"}, {8, "C"}};
    const TVZVisitorRefer first = addVisitor(7221, VisitorChatting, "甲", kHandleSite);
    openChatWith(first);
    answerDialog(2, 1, QStringLiteral("已答复库存"));
    panel->showConversationHandle(1);
    EXPECT_EQ(seen.typeIndex, 0) << "the first opening starts at the first entries";
    EXPECT_EQ(seen.stateIndex, 0);
    EXPECT_EQ(seen.remark, QString());
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_TRUE(boxes.records[0].texts.join('|').contains(QStringLiteral("甲")))
        << boxes.records[0].texts.join('|').toStdString();

    // Another visitor's dialog starts empty, and names that visitor; a
    // cancel saves nothing.
    openChatWith(addVisitor(7222, VisitorChatting, QStringLiteral("乙<b>\u202e").toStdString(), kHandleSite));
    answerDialog(0, 0, QStringLiteral("cancelled"), QDialog::Rejected);
    log.calls.clear();
    panel->showConversationHandle(1);
    EXPECT_EQ(seen.typeIndex, 0);
    EXPECT_EQ(seen.stateIndex, 0);
    EXPECT_EQ(seen.remark, QString()) << "another visitor's remark";
    EXPECT_TRUE(deals().empty()) << "a cancelled dialog saves nothing";
    const QString named = boxes.records.back().texts.join('|');
    EXPECT_TRUE(named.contains(QStringLiteral("乙&lt;b&gt;"))) << named.toStdString();
    EXPECT_FALSE(named.contains(QStringLiteral("甲"))) << named.toStdString();

    // The first visitor's dialog comes back with its own choice.
    openChatWith(first);
    answerDialog(2, 1, QStringLiteral("第二次"));
    log.calls.clear();
    panel->showConversationHandle(1);
    EXPECT_EQ(seen.typeIndex, 2);
    EXPECT_EQ(seen.stateIndex, 1);
    EXPECT_EQ(seen.remark, QStringLiteral("已答复库存"));
    EXPECT_EQ(deals(), (std::vector<std::string>{"saveChatDeal 7221 8 1 第二次"}));
}

TEST_F(ChatHandle, AKeptChoiceTheSiteNoLongerHasIsSavedAsNoChatType)
{
    handler->chatTypes = {{3, "A"}, {7, "B"}, {8, "C"}};
    openChatWith(addVisitor(7231, VisitorChatting, "甲", kHandleSite));
    answerDialog(2, 1, QStringLiteral("x"));
    panel->showConversationHandle(1);

    // The site now has one chat type: the kept third entry is not there;
    // the clerk submits without choosing and the combo has no current entry.
    handler->chatTypes = {{5, "only"}};
    boxes.answer([&](QDialog& box) {
        auto& dialog = dynamic_cast<CVZConversationsHandleWidget&>(box);
        seen.typeIndex = dialog.chatTypeCombo()->currentIndex();
        dialog.submitButton()->click();
        return dialog.result();
    });
    log.calls.clear();
    panel->showConversationHandle(1);
    EXPECT_EQ(seen.typeIndex, -1);
    EXPECT_EQ(deals(), (std::vector<std::string>{"saveChatDeal 7231 -1 1 x"}));
}

TEST_F(ChatHandle, TheVisitorShownWhenTheDialogOpenedGetsTheHandling)
{
    handler->chatTypes = {{3, "A"}};
    openChatWith(addVisitor(7241, VisitorChatting, "甲", kHandleSite));
    addVisitor(7242, VisitorChatting, "乙", kHandleSite);
    boxes.answer([&](QDialog& box) {
        auto& dialog = dynamic_cast<CVZConversationsHandleWidget&>(box);
        // The core shows another visitor while the dialog is open.
        panel->switchChatVisitor(visitorKey(7242));
        dialog.submitButton()->click();
        return dialog.result();
    });
    log.calls.clear();
    panel->showConversationHandle(1);
    EXPECT_EQ(deals(), (std::vector<std::string>{"saveChatDeal 7241 3 2 "}));
}

// A conversation closed from the list, or passed on, ends while another is
// shown: the dialog lists the ending visitor's site and files it for that one.
TEST_F(ChatHandle, TheConversationTheCoreNamesGetsTheHandlingNotTheShownOne)
{
    constexpr int kOtherSite = 303;
    handler->chatTypes = {{5, "投诉"}};
    openChatWith(addVisitor(7261, VisitorChatting, "甲", kHandleSite));
    addVisitor(7262, VisitorChatting, "乙", kOtherSite);
    handler->handledConversation = visitorKey(7262);
    answerDialog(0, CVZConversationsHandleWidget::StateIndexHandled, QStringLiteral("已处理"));
    log.calls.clear();

    panel->showConversationHandle(1);

    EXPECT_EQ(log.count("chatTypeNames " + std::to_string(kOtherSite)), 1);
    EXPECT_EQ(log.count("chatTypeNames " + std::to_string(kHandleSite)), 0);
    EXPECT_EQ(deals(), (std::vector<std::string>{"saveChatDeal 7262 5 1 已处理"}));
}

TEST_F(ChatHandle, TheCheckBoxReachesTheCoresSetting)
{
    openChatWith(addVisitor(7251, VisitorChatting, "甲", kHandleSite));
    handler->remindClassify = true;
    bool ticked = true;
    boxes.answer([&](QDialog& box) {
        auto& dialog = dynamic_cast<CVZConversationsHandleWidget&>(box);
        ticked = dialog.remindCheckBox()->isChecked();
        dialog.remindCheckBox()->click();
        return int(QDialog::Rejected);
    });
    panel->showConversationHandle(1);
    EXPECT_FALSE(ticked);
    EXPECT_FALSE(handler->remindClassify) << "ticked: the core no longer asks";
    EXPECT_TRUE(deals().empty());
}

TEST_F(ChatHandle, AWindowThatGoesWhileTheDialogRunsGetsNothingSaved)
{
    handler->chatTypes = {{3, "A"}};
    openChatWith(addVisitor(7261, VisitorChatting, "甲", kHandleSite));
    vztest::HandlerLog* calls = &log;
    bool closed = false;
    boxes.answer([&](QDialog& box) {
        auto& dialog = dynamic_cast<CVZConversationsHandleWidget&>(box);
        window.reset(); // the account signed in elsewhere: the window and its handler go
        closed = !dialog.isVisible() && dialog.result() == QDialog::Rejected;
        calls->calls.clear();
        // What the clerk could still click in a box left on the screen.
        dialog.remindCheckBox()->click();
        dialog.submitButton()->click();
        return dialog.result();
    });
    panel->showConversationHandle(1);
    panel = nullptr;
    EXPECT_TRUE(closed);
    EXPECT_TRUE(calls->calls.empty()) << ::testing::PrintToString(calls->calls);
}

} // namespace handle_panel_test
