// The typing preview as the panel drives it, on the manual clock: shown with
// the shown visitor's text for 25 seconds from the latest notice, hidden by an
// empty notice from anyone, and hidden, its text kept, when the time runs out.
#include "chat_fixture.h"

#include "VZInputtingWordWidget.h"

namespace {

using namespace vztest;

constexpr int kPreviewShownId = 51;
constexpr int kPreviewOtherId = 52;

class MessagesPreview : public ChatPanelTest
{
protected:
    void SetUp() override
    {
        ChatPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        shown = addVisitor(kPreviewShownId, VisitorChatting);
        shown->setReceptionClerkId(kOwnClerkId);
        addVisitor(kPreviewOtherId, VisitorChatting)->setReceptionClerkId(kOwnClerkId);
        openChatWith(shown);
        preview = panel->inputtingPreview();
        ASSERT_NE(preview, nullptr);
    }

    bool previewShown() const { return !preview->isHidden(); }

    TVZVisitorRefer shown;
    CVZInputtingWordWidget* preview = nullptr;
};

TEST_F(MessagesPreview, IsHiddenUntilTheShownVisitorTypes)
{
    EXPECT_FALSE(previewShown());
    EXPECT_EQ(panel->showVisitorInputting(visitorKey(kPreviewOtherId), QStringLiteral("other")), 1);
    EXPECT_FALSE(previewShown());
    EXPECT_FALSE(panel->inputtingTimer().isActive());

    const QString text = QStringLiteral("<b>%1</b> 'hi' \\ \u2028 next");
    EXPECT_EQ(panel->showVisitorInputting(visitorKey(kPreviewShownId), text), 0);
    EXPECT_TRUE(previewShown());
    EXPECT_EQ(preview->inputtingWord(), text);
    EXPECT_TRUE(panel->inputtingTimer().isActive());
}

TEST_F(MessagesPreview, EmptyNoticeHidesItWhoeverItIsFrom)
{
    ASSERT_EQ(panel->showVisitorInputting(visitorKey(kPreviewShownId), QStringLiteral("typing")), 0);
    EXPECT_EQ(panel->showVisitorInputting(visitorKey(kPreviewOtherId), QString()), 0);
    EXPECT_FALSE(previewShown());
    EXPECT_EQ(preview->inputtingWord(), QString());
    EXPECT_FALSE(panel->inputtingTimer().isActive());
}

TEST_F(MessagesPreview, HidesTwentyFiveSecondsAfterTheLatestNoticeKeepingItsText)
{
    ASSERT_EQ(panel->showVisitorInputting(visitorKey(kPreviewShownId), QStringLiteral("first")), 0);
    clock.advance(20000);
    ASSERT_EQ(panel->showVisitorInputting(visitorKey(kPreviewShownId), QStringLiteral("second")), 0);
    clock.advance(24999);
    EXPECT_TRUE(previewShown()) << "a later notice starts the time again";

    clock.advance(1);
    EXPECT_FALSE(previewShown());
    EXPECT_FALSE(panel->inputtingTimer().isActive());
    EXPECT_EQ(preview->inputtingWord(), "second");

    ASSERT_EQ(panel->showVisitorInputting(visitorKey(kPreviewShownId), QStringLiteral("third")), 0);
    EXPECT_TRUE(previewShown());
    EXPECT_EQ(preview->inputtingWord(), "third");
}

} // namespace
