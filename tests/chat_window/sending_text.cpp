// Sending what the clerk typed: the length rules, the message in the clerk's
// chosen font, emoticons as their symbols at their places, and the input
// emptied after a send.
#include "VZFloatTipPanel.h"
#include "sending_fixture.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace sending_text_test {

using vztest::SendingReadBack;
using vztest::SendingTest;

TEST_F(SendingTest, InputOutsideTheLengthLimitIsRefusedWithATipAndKept)
{
    struct Case
    {
        const char* what;
        QString text;
        QString tip;
    };
    const Case cases[] = {
        {"empty", QString(), "发送内容不能为空，请重新输入!"},
        {"10241 characters", QString(10241, QLatin1Char('a')), "您发送的文字过长，请编辑后再发送!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input()->setPlainText(c.text);
        const int counter = panel->messageCounter();
        panel->onSendText();
        EXPECT_TRUE(handler->sentLines.empty());
        EXPECT_TRUE(panel->floatTip()->textLabel()->text().contains(c.tip));
        EXPECT_EQ(input()->toPlainText(), c.text) << "the input stays as it was";
        EXPECT_EQ(panel->messageCounter(), counter);
    }
}

TEST_F(SendingTest, TheLongestMessageGoesOutWhole)
{
    const QString text(10240, QChar(0x4E2D));
    input()->setPlainText(text);
    panel->onSendText();
    ASSERT_EQ(handler->sentLines.size(), 1u);
    EXPECT_EQ(SendingReadBack(handler->sentLines[0].xml).text, text);
}

TEST_F(SendingTest, TextGoesToTheShownVisitorInTheStoredFontAndTheInputEmpties)
{
    handler->storedFont.faceName = "文泉驿微米黑";
    handler->storedFont.height = 14 * 20;
    handler->storedFont.effects = SVZChatFont::kBold | SVZChatFont::kItalic | SVZChatFont::kUnderline;
    handler->storedFont.weight = 700;
    handler->storedFont.textColor = 0x00336699;
    input()->setPlainText("你好, <b>\\n</b> 'x'");
    const int counter = panel->messageCounter();

    panel->onSendText();

    ASSERT_EQ(handler->sentLines.size(), 1u);
    EXPECT_EQ(handler->sentLines[0].visitor, visitorKey(kSendingVisitorId));
    SendingReadBack back(handler->sentLines[0].xml);
    EXPECT_EQ(back.text, "你好, <b>\\n</b> 'x'") << "typed text goes out as typed";
    EXPECT_EQ(back.font.faceName, "文泉驿微米黑");
    EXPECT_EQ(back.font.height, 14 * 20);
    EXPECT_EQ(back.font.effects & (SVZChatFont::kBold | SVZChatFont::kItalic | SVZChatFont::kUnderline),
              SVZChatFont::kBold | SVZChatFont::kItalic | SVZChatFont::kUnderline);
    EXPECT_EQ(back.font.textColor, 0x00336699u);
    EXPECT_TRUE(back.message.items().isEmpty());
    EXPECT_TRUE(handler->uploads.empty());
    EXPECT_EQ(panel->messageCounter(), counter + 1);
    EXPECT_TRUE(input()->toPlainText().isEmpty());
}

TEST_F(SendingTest, EmoticonsGoOutAtOnceAsTheirSymbolsInPlaceOfTheirCharacters)
{
    // Two equal emoticons side by side, one of another kind after a word.
    input()->insertPlainText("ab");
    insertImage("/wx");
    insertImage("/wx");
    input()->insertPlainText("c");
    insertImage("/ku");

    panel->onSendText();

    EXPECT_TRUE(handler->uploads.empty());
    ASSERT_EQ(handler->sentLines.size(), 1u);
    SendingReadBack back(handler->sentLines[0].xml);
    EXPECT_EQ(back.text, "ab  c ");
    struct Expected
    {
        int position;
        QString symbol;
    };
    const Expected expected[] = {{2, "/wx"}, {3, "/wx"}, {5, "/ku"}};
    ASSERT_EQ(back.message.items().size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const SVZChatImageItem& item = back.message.items()[i];
        EXPECT_EQ(item.position(), expected[i].position);
        EXPECT_EQ(item.content(), expected[i].symbol);
        EXPECT_TRUE(item.isEmotion());
    }
    EXPECT_TRUE(panel->pendingPictureMessages().empty());
}

TEST_F(SendingTest, ALineTheCoreDidNotTakeIsStillShownAndTheInputEmpties)
{
    handler->sendResult = 1;
    input()->setPlainText("are you there?");
    const int counter = panel->messageCounter();
    panel->onSendText();
    EXPECT_EQ(handler->sentLines.size(), 1u);
    EXPECT_EQ(panel->messageCounter(), counter + 1);
    EXPECT_TRUE(input()->toPlainText().isEmpty());
}

} // namespace sending_text_test
