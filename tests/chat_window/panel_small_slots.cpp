// The panel's small slots and reserved operations: what reaches the core,
// the shell and the clerk, and what is left alone while no chat is open.
#include "VZButtonBox.h"
#include "VZChatCenterToolBar.h"
#include "VZChatFontToolBar.h"
#include "VZEmotionWidget.h"
#include "VZFileTransmiter.h"
#include "VZPushButton.h"
#include "VZRichEditWidget.h"
#include "VZSkinnedMessageBox.h"
#include "chat_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

namespace panel_small_slots_test {

using vztest::ChatPanelTest;

TEST_F(ChatPanelTest, ReservedOperationsDoNothing)
{
    EXPECT_EQ(panel->reserved46(1), 0);
    EXPECT_EQ(panel->reserved47(1), 0);
    EXPECT_EQ(panel->reserved48(1), 0);
    EXPECT_EQ(panel->reserved51(1, 2), 0);
    EXPECT_EQ(panel->reserved53(1, 2, 3, 4), -1);
    EXPECT_EQ(panel->onFileTransmitEvent(1, TVZFileTransmiterRefer()), 0);
}

TEST_F(ChatPanelTest, EndChatAsksTheCoreForTheShownVisitorAndChangesNothingItself)
{
    TVZVisitorRefer visitor = addVisitor(8, VisitorChatting);
    visitor->setReceptionClerkId(kOwnClerkId);
    openChatWith(visitor);
    panel->onEndChatting();
    EXPECT_EQ(log.count("endChat"), 1);
    EXPECT_FALSE(panel->inputDisabled());
    EXPECT_EQ(panel->currentContact()->key(), visitorKey(8));
}

TEST_F(ChatPanelTest, FrequentSentenceGoesIntoAnEnabledInputOnly)
{
    panel->onSentenceClick("您好");
    EXPECT_EQ(panel->input()->toPlainText(), QString()) << "no chat open";

    TVZVisitorRefer visitor = addVisitor(9, VisitorChatting);
    visitor->setReceptionClerkId(kOwnClerkId);
    openChatWith(visitor);
    panel->input()->setPlainText("A");
    panel->input()->moveCursor(QTextCursor::End);
    panel->onSentenceClick("<b>您好</b>");
    EXPECT_EQ(panel->input()->toPlainText(), "A<b>您好</b>") << "inserted as text, at the cursor";
}

TEST_F(ChatPanelTest, FilesOfTheLogOpenThroughTheShellOrTellTheyAreMissing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString present = folder.filePath("report.txt");
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString missing = folder.filePath("gone.txt");

    panel->onOpenCurrentFileEvent(present);
    panel->onOpenCurrentFileFolderEvent(present);
    panel->onOpenCurrentFileFolderEvent(missing);
    panel->onPreviewImg(present);
    ASSERT_EQ(shell.calls.size(), 4u);
    EXPECT_EQ(shell.calls[0].what, "openFile");
    EXPECT_EQ(shell.calls[0].target, present);
    EXPECT_EQ(shell.calls[1].what, "showInFolder");
    EXPECT_EQ(shell.calls[1].target, present);
    EXPECT_EQ(shell.calls[2].what, "openFile") << "the folder of a missing file";
    EXPECT_EQ(shell.calls[2].target, QDir::toNativeSeparators(folder.path()));
    EXPECT_EQ(shell.calls[3].what, "openFile");
    EXPECT_TRUE(boxes.records.empty());

    int buttons = -1;
    boxes.answer([&](QDialog& box) {
        auto* message = qobject_cast<CVZMessageBox*>(&box);
        buttons = message != nullptr ? message->buttons() : -1;
        return 1;
    });
    panel->onOpenCurrentFileEvent(missing);
    EXPECT_EQ(shell.calls.size(), 4u);
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].className, "CVZMessageBox");
    const QString texts = boxes.records[0].texts.join('|');
    EXPECT_TRUE(texts.contains("提示")) << texts.toStdString();
    EXPECT_TRUE(boxes.records[0].texts.contains("此文件不存在！")) << texts.toStdString();
    EXPECT_EQ(buttons, CVZMessageBox::kOk);
}

TEST_F(ChatPanelTest, ADoubleClickedPictureOpensInTheViewerOrTheBrowser)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString local = folder.filePath("6_2001.png");
    struct Case
    {
        QString address;
        QString what; // empty: nothing is opened
        QString target;
    };
    const Case cases[] = {
        {QUrl::fromLocalFile(local).toString(), "openFile", local},
        {"http://files.example.com/upload/1/6_2001.png", "openUrl",
         "http://files.example.com/upload/1/6_2001.png"},
        {"https://files.example.com/a%20b.png", "openUrl", "https://files.example.com/a%20b.png"},
        {"javascript:alert(1)", QString(), QString()},
        {"ftp://files.example.com/x.png", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        shell.calls.clear();
        panel->onPreviewImg(c.address);
        if (c.what.isEmpty()) {
            EXPECT_TRUE(shell.calls.empty());
            continue;
        }
        ASSERT_EQ(shell.calls.size(), 1u);
        EXPECT_EQ(shell.calls[0].what, c.what);
        EXPECT_EQ(shell.calls[0].target, c.target);
    }
}

TEST_F(ChatPanelTest, CalculatorStartsTheFirstCalculatorTheDesktopHas)
{
    panel->onRunCalcClickEvent();
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].what, "startProgram");
    EXPECT_TRUE(shell.calls[0].arguments.isEmpty());

    shell.calls.clear();
    shell.answer = false; // none installed
    panel->onRunCalcClickEvent();
    EXPECT_GT(shell.calls.size(), 1u) << "the next one is tried";
    for (const auto& call : shell.calls)
        EXPECT_EQ(call.what, "startProgram");
}

TEST_F(ChatPanelTest, FontButtonShowsAndHidesTheFontBar)
{
    panel->onFontClick(true);
    EXPECT_FALSE(panel->fontToolBar()->isHidden());
    panel->onFontClick(false);
    EXPECT_TRUE(panel->fontToolBar()->isHidden());
}

TEST_F(ChatPanelTest, EmoticonPickerOpensAboveTheChatTools)
{
    window->resize(1000, 700);
    window->move(0, 300);
    window->show();
    const QPoint tools = panel->centerToolBar()->mapToGlobal(QPoint(0, 0));
    ASSERT_GE(tools.y(), 0);
    panel->onFaceEvent();
    CVZEmotionWidget* picker = area->emotionPicker();
    EXPECT_TRUE(picker->isVisible());
    // Within the few pixels of frame the offscreen platform puts around a window.
    constexpr int kFrameSlack = 4;
    EXPECT_NEAR(picker->pos().x(), qMax(tools.x(), 0), kFrameSlack);
    EXPECT_NEAR(picker->pos().y(), tools.y() - CVZChattingContent::kEmotionPickerRise, kFrameSlack);
    picker->hide();
}

TEST_F(ChatPanelTest, ChosenEmoticonGoesIntoTheInputAsANamedImage)
{
    TVZVisitorRefer visitor = addVisitor(10, VisitorChatting);
    visitor->setReceptionClerkId(kOwnClerkId);
    openChatWith(visitor);
    area->emotionPicker()->show();
    emit area->emotionPicker()->onEmotionClicked("/:no-such-symbol");
    EXPECT_FALSE(area->emotionPicker()->isVisible());

    QStringList names;
    for (QTextBlock block = panel->input()->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                names << it.fragment().charFormat().toImageFormat().name();
        }
    }
    EXPECT_EQ(names, QStringList{"/:no-such-symbol"});
}

TEST_F(ChatPanelTest, InputPartsFollowTheDisabledFlagButNotTheFontBarOrTheLog)
{
    panel->onFontClick(true);
    panel->setInputDisabled(false);
    EXPECT_TRUE(panel->input()->isEnabled());
    EXPECT_TRUE(panel->buttonBox()->sendButton()->isEnabled());
    EXPECT_TRUE(panel->buttonBox()->endChatButton()->isEnabled());
    EXPECT_TRUE(panel->centerToolBar()->faceButton()->isEnabled());
    panel->setInputDisabled(true);
    EXPECT_FALSE(panel->input()->isEnabled());
    EXPECT_FALSE(panel->buttonBox()->sendButton()->isEnabled());
    EXPECT_FALSE(panel->buttonBox()->endChatButton()->isEnabled());
    EXPECT_FALSE(panel->centerToolBar()->faceButton()->isEnabled());
    EXPECT_TRUE(panel->fontToolBar()->isEnabled());
}

} // namespace panel_small_slots_test

namespace panel_input_style_test {

using vztest::ChatPanelTest;

TEST_F(ChatPanelTest, InputStyleFollowsTheChatFont)
{
    struct Case
    {
        const char* what;
        const char* face;
        int height;
        uint32_t effects;
        uint32_t colour;
        const char* style;
    };
    const Case cases[] = {
        {"plain", "SimSun", 180, 0, 0x00000000,
         "QTextEdit{border:1px solid #367b9c;border-top:none;font-family: 'SimSun';font-size: 9pt;"
         "font-weight: none; font-style:none; color: #000000;text-decoration: none;}"},
        {"bold, italic, underline; size rounded down; the colour's high byte dropped", "Noto Sans CJK SC",
         219, SVZChatFont::kBold | SVZChatFont::kItalic | SVZChatFont::kUnderline, 0xFF3366CC,
         "QTextEdit{border:1px solid #367b9c;border-top:none;font-family: 'Noto Sans CJK SC';font-size: 10pt;"
         "font-weight: bold; font-style:italic; color: #cc6633;text-decoration: underline;}"},
        {"strike-out is not shown", "Arial", 240, SVZChatFont::kStrikeOut, 0x000A0B0C,
         "QTextEdit{border:1px solid #367b9c;border-top:none;font-family: 'Arial';font-size: 12pt;"
         "font-weight: none; font-style:none; color: #0c0b0a;text-decoration: none;}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handler->storedFont.faceName = c.face;
        handler->storedFont.height = c.height;
        handler->storedFont.effects = c.effects;
        handler->storedFont.textColor = c.colour;
        panel->applyFontSetting();
        EXPECT_EQ(panel->input()->styleSheet(), QString(c.style));
        EXPECT_EQ(panel->chatFont().textColor >> 24, 0u);
    }
}

} // namespace panel_input_style_test
