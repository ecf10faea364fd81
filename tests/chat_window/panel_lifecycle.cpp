// The chat panel in the work area: made by the factory, placed in the chat
// stack, with no visitor and no input until a chat is opened; closing a chat
// brings it back to that state.
#include "VZButtonBox.h"
#include "VZChatOperatorPanel.h"
#include "VZPushButton.h"
#include "chat_fixture.h"

#include <QStackedWidget>

#include <gtest/gtest.h>

namespace panel_lifecycle_test {

using vztest::ChatPanelTest;

TEST_F(ChatPanelTest, WorkAreaPlacesTheNewPanelWithoutAVisitorAndWithoutInput)
{
    EXPECT_EQ(area->chatPanel(), static_cast<IVZChatPanel*>(panel));
    EXPECT_EQ(area->chatStack()->currentWidget(), panel);
    EXPECT_EQ(panel->minimumWidth(), CVZChattingContent::kMinimumWidth);
    EXPECT_EQ(panel->currentContact()->key(), SVZContactKey());
    EXPECT_EQ(panel->messageCounter(), 1);
    EXPECT_TRUE(panel->inputDisabled());
    EXPECT_FALSE(panel->buttonBox()->sendButton()->isEnabled());
    EXPECT_EQ(panel->operatorPanel()->height(), CVZChattingContent::kOperatorPanelHeight);
}

TEST_F(ChatPanelTest, ClosingAChatLeavesNoVisitorAndTheInputPageDisabled)
{
    TVZVisitorRefer visitor = addVisitor(12, VisitorChatting);
    visitor->setReceptionClerkId(kOwnClerkId);
    openChatWith(visitor);
    EXPECT_FALSE(panel->inputDisabled());

    EXPECT_EQ(panel->closeChat(visitorKey(12)), 0);
    EXPECT_EQ(panel->currentContact()->key(), SVZContactKey());
    EXPECT_TRUE(panel->inputDisabled());
    EXPECT_EQ(panel->inputStack()->currentIndex(), CVZChattingContent::PageInput);
}

} // namespace panel_lifecycle_test
