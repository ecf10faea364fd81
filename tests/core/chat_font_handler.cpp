// What the chat panel's sending asks of the core through the main window's
// handler: the clerk's chat font as stored, a changed font stored for the
// next sign-in, and the clerk's own record as the sender of its lines.
#include "VZMyClerkInfo.h"
#include "VZOnlineClerkClient.h"
#include "VZOnlineClerkMainDialogHandler.h"
#include "VZOnlineClerkModule.h"
#include "VZUserConfig.h"
#include "settings_handler_fixture.h"

#include <gtest/gtest.h>

namespace {

using ChatFontHandler = vztest::SettingsHandlerTest;

TEST_F(ChatFontHandler, AChangedFontIsStoredAndReadBackAfterTheNextSignIn)
{
    SVZChatFont font = handler.chatFont();
    EXPECT_EQ(font.faceName, client.chatFont()->faceName) << "the stored font is handed out";
    font.faceName = "文泉驿正黑";
    font.height = 14 * 20;
    font.effects = SVZChatFont::kBold | SVZChatFont::kUnderline;
    font.weight = 700;
    font.textColor = 0x00336699;
    EXPECT_EQ(handler.setChatFont(font), 0);

    g_userConfig.load(); // what a new sign-in reads
    const SVZChatFont back = handler.chatFont();
    EXPECT_EQ(back.faceName, "文泉驿正黑");
    EXPECT_EQ(back.height, 280);
    EXPECT_EQ(back.effects & (SVZChatFont::kBold | SVZChatFont::kItalic | SVZChatFont::kUnderline),
              SVZChatFont::kBold | SVZChatFont::kUnderline);
    EXPECT_EQ(back.textColor, 0x00336699u);
}

TEST_F(ChatFontHandler, TheOwnContactIsACopyOfTheClerksOwnRecord)
{
    const TVZContactRefer own = handler.ownClerkContact();
    EXPECT_EQ(own->key(), client.clerkModule().myClerkInfo().clerk().key());
    own->setName("changed");
    EXPECT_NE(client.clerkModule().myClerkInfo().clerk().name(), "changed");
}

TEST(ChatFontHandlerWithoutCore, AnswersAsNothingIsThere)
{
    CVZOnlineClerkMainDialogHandler handler;
    EXPECT_EQ(handler.chatFont().faceName, "");
    EXPECT_EQ(handler.setChatFont(SVZChatFont()), -1);
    EXPECT_EQ(handler.ownClerkContact()->key(), SVZContactKey(-1, -1));
}

} // namespace
