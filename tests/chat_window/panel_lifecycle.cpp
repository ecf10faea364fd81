// The chat panel in the work area: made by the factory, placed in the chat
// stack, with no visitor and no input until a chat is opened; closing a chat
// brings it back to that state.
#include "VZButtonBox.h"
#include "VZChatOperatorPanel.h"
#include "VZChatToolBarButtonBox.h"
#include "VZChatWindowTitle.h"
#include "VZLabel.h"
#include "VZPushButton.h"
#include "chat_fixture.h"

#include <QStackedWidget>
#include <QTest>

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

TEST_F(ChatPanelTest, TheSendButtonsStandWholeInsideTheWindowClearOfItsFrame)
{
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    const QRect inside = window->rect().adjusted(0, 0, 0, -window->frameBorderWidth());
    for (QWidget* button : {static_cast<QWidget*>(panel->buttonBox()->endChatButton()),
                            static_cast<QWidget*>(panel->buttonBox()->sendButton()),
                            static_cast<QWidget*>(panel->buttonBox()->sendKeyButton())}) {
        SCOPED_TRACE(button->objectName().toStdString());
        const QRect at(button->mapTo(window.get(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(inside.contains(at));
        EXPECT_GE(inside.bottom() - at.bottom(), CVZChattingContent::kButtonBoxBottomMargin);
        const QRect inPanel(button->mapTo(panel, QPoint(0, 0)), button->size());
        EXPECT_GE(panel->height() - 1 - inPanel.bottom(), CVZChattingContent::kButtonBoxBottomMargin);
    }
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

namespace panel_title_test {

using vztest::ChatPanelTest;

TEST_F(ChatPanelTest, SwitchingShowsTheVisitorInTheHeadWithTheBlockStateOfTheCore)
{
    addVisitor(21, VisitorChatting, "王五");
    addVisitor(22, VisitorChatting, "赵六");
    handler->blockedVisitors = {22};
    CVZChatToolBarButtonBox* tools = panel->title()->buttonBox();

    panel->switchChatVisitor(visitorKey(21));
    EXPECT_TRUE(panel->title()->nameLabel()->text().contains("王五"))
        << panel->title()->nameLabel()->text().toStdString();
    EXPECT_FALSE(tools->blockButton()->isHidden());
    EXPECT_TRUE(tools->unblockButton()->isHidden());

    panel->switchChatVisitor(visitorKey(22));
    EXPECT_TRUE(panel->title()->nameLabel()->text().contains("赵六"));
    EXPECT_TRUE(tools->blockButton()->isHidden()) << "a blocked visitor is offered unblocking";
    EXPECT_FALSE(tools->unblockButton()->isHidden());

    // A visitor the core does not know: the head stays, the panel shows no one.
    panel->switchChatVisitor(visitorKey(23));
    EXPECT_EQ(panel->currentContact()->key().kind, CVZContact::KindNone);
    EXPECT_TRUE(panel->title()->nameLabel()->text().contains("赵六"));

    panel->closeChat(visitorKey(22));
    EXPECT_FALSE(panel->title()->nameLabel()->text().contains("赵六")) << "closing clears the head";
}

} // namespace panel_title_test
