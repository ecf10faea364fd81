// The clerk's chat font: each change from the font bar is stored through the
// core and shapes the input; a choice equal to the stored one stores
// nothing; the stored font comes back into the bar and the input.
#include "VZChatFontToolBar.h"
#include "VZComboBox.h"
#include "VZPushButton.h"
#include "sending_fixture.h"

#include <QColorDialog>

#include <functional>

#include <gtest/gtest.h>

namespace sending_font_test {

using vztest::SendingTest;

TEST_F(SendingTest, EachFontChangeIsStoredAndShapesTheInput)
{
    struct Case
    {
        const char* what;
        std::function<void(CVZChattingContent&)> change;
        std::function<bool(const SVZChatFont&)> stored;
        const char* style; // a piece of the input's style sheet afterwards
    };
    const Case cases[] = {
        {"bold", [](CVZChattingContent& p) { p.onFontBoldEvent(true); },
         [](const SVZChatFont& f) { return (f.effects & SVZChatFont::kBold) && f.weight == 700; },
         "font-weight: bold"},
        {"not bold", [](CVZChattingContent& p) { p.onFontBoldEvent(false); },
         [](const SVZChatFont& f) { return !(f.effects & SVZChatFont::kBold) && f.weight == 400; },
         "font-weight: none"},
        {"italic", [](CVZChattingContent& p) { p.onItalicEvent(true); },
         [](const SVZChatFont& f) { return (f.effects & SVZChatFont::kItalic) != 0; }, "font-style:italic"},
        {"underline", [](CVZChattingContent& p) { p.onUnderLineEvent(true); },
         [](const SVZChatFont& f) { return (f.effects & SVZChatFont::kUnderline) != 0; },
         "text-decoration: underline"},
        {"no underline", [](CVZChattingContent& p) { p.onUnderLineEvent(false); },
         [](const SVZChatFont& f) { return (f.effects & SVZChatFont::kUnderline) == 0; },
         "text-decoration: none"},
        {"size", [](CVZChattingContent& p) { p.onFontSizeEvent(16); },
         [](const SVZChatFont& f) { return f.height == 320; }, "font-size: 16pt"},
        {"face", [](CVZChattingContent& p) { p.onFontNameEvent("Noto Sans CJK SC"); },
         [](const SVZChatFont& f) { return f.faceName == "Noto Sans CJK SC"; },
         "font-family: 'Noto Sans CJK SC'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int stores = log.count("setChatFont");
        c.change(*panel);
        EXPECT_EQ(log.count("setChatFont"), stores + 1);
        EXPECT_TRUE(c.stored(handler->storedFont));
        EXPECT_TRUE(c.stored(panel->chatFont()));
        EXPECT_TRUE(input()->styleSheet().contains(c.style)) << input()->styleSheet().toStdString();

        // The same choice again stores nothing.
        c.change(*panel);
        EXPECT_EQ(log.count("setChatFont"), stores + 1);
    }
}

TEST_F(SendingTest, TheSentMessageCarriesTheFontChosenBeforeIt)
{
    panel->fontToolBar()->sizeCombo()->setCurrentText("12");
    panel->fontToolBar()->onFontSelectSize("12");
    panel->fontToolBar()->italicButton()->click();
    input()->setPlainText("styled");
    panel->onSendText();
    ASSERT_EQ(handler->sentLines.size(), 1u);
    vztest::SendingReadBack back(handler->sentLines[0].xml);
    EXPECT_EQ(back.font.height, 240);
    EXPECT_NE(back.font.effects & SVZChatFont::kItalic, 0u);
}

TEST_F(SendingTest, AFaceNameLongerThanTheRecordIsKeptCutAndNotStoredAgain)
{
    const QString longName = QString("Font") + QString(40, QChar(0x5B8B));
    panel->onFontNameEvent(longName);
    EXPECT_EQ(QString::fromStdString(handler->storedFont.faceName), longName.left(SVZChatFont::kFaceUnits));
    const int stores = log.count("setChatFont");
    panel->onFontNameEvent(longName);
    EXPECT_EQ(log.count("setChatFont"), stores);
}

TEST_F(SendingTest, TheColourChosenInTheDialogIsStoredAsAWindowsColour)
{
    boxes.answer([](QDialog& box) {
        auto* dialog = qobject_cast<QColorDialog*>(&box);
        if (dialog != nullptr)
            dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
        return int(QDialog::Accepted);
    });
    panel->onFontColorEvent();
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].title, "请选择字体颜色");
    EXPECT_EQ(handler->storedFont.textColor, 0x00563412u);
    EXPECT_TRUE(input()->styleSheet().contains("color: #123456"));

    const int stores = log.count("setChatFont");
    boxes.answer(QDialog::Rejected);
    panel->onFontColorEvent();
    EXPECT_EQ(log.count("setChatFont"), stores);
    EXPECT_EQ(handler->storedFont.textColor, 0x00563412u);
}

TEST_F(SendingTest, TheStoredFontComesBackIntoTheBarAndTheInputWithoutBeingStoredAgain)
{
    handler->storedFont.faceName = "宋体";
    handler->storedFont.height = 12 * 20;
    handler->storedFont.effects = SVZChatFont::kItalic | SVZChatFont::kUnderline;
    handler->storedFont.weight = 400;
    panel->applyFontSetting();

    EXPECT_EQ(log.count("setChatFont"), 0);
    EXPECT_FALSE(panel->fontToolBar()->boldButton()->isChecked());
    EXPECT_TRUE(panel->fontToolBar()->italicButton()->isChecked());
    EXPECT_TRUE(panel->fontToolBar()->underlineButton()->isChecked());
    EXPECT_EQ(panel->fontToolBar()->sizeCombo()->currentText(), "12");
    EXPECT_EQ(panel->chatFont().height, 240);
    EXPECT_TRUE(input()->styleSheet().contains("font-size: 12pt"));
    EXPECT_TRUE(input()->styleSheet().contains("font-style:italic"));

    // A stored weight of 700 shows bold even without the bold bit.
    handler->storedFont.effects = 0;
    handler->storedFont.weight = 700;
    panel->applyFontSetting();
    EXPECT_TRUE(panel->fontToolBar()->boldButton()->isChecked());
    EXPECT_FALSE(panel->fontToolBar()->italicButton()->isChecked());
}

} // namespace sending_font_test
