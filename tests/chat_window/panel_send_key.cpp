// The send key and the screenshot shortcut come from the clerk's settings:
// Return with or without Ctrl sends or makes a new line as the setting says,
// the send-key menu stores the choice, and the screenshot button falls back
// to Alt+C.
#include "VZButtonBox.h"
#include "VZChatCenterToolBar.h"
#include "VZPushButton.h"
#include "VZRichEditWidget.h"
#include "chat_fixture.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace panel_send_key_test {

class PanelSendKeyTest : public vztest::ChatPanelTest
{
protected:
    void SetUp() override
    {
        ChatPanelTest::SetUp();
        TVZVisitorRefer visitor = addVisitor(7, VisitorChatting);
        visitor->setReceptionClerkId(kOwnClerkId);
        openChatWith(visitor);
    }
    // Presses the key in the input; true when the input did not take it (the
    // panel sent instead of starting a new line).
    bool pressTakenByThePanel(int key, Qt::KeyboardModifiers modifiers)
    {
        CVZRichEditWidget* input = panel->input();
        input->setPlainText("line");
        input->moveCursor(QTextCursor::End);
        const int blocksBefore = input->document()->blockCount();
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(input, &press);
        return input->document()->blockCount() == blocksBefore;
    }
};

TEST_F(PanelSendKeyTest, ReturnSendsOrMakesANewLineAsTheSettingSays)
{
    struct Case
    {
        const char* what;
        bool ctrlEnterSends;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    };
    const Case cases[] = {
        {"Ctrl+Return, Ctrl+Enter sends", true, Qt::Key_Return, Qt::ControlModifier, true},
        {"Return, Ctrl+Enter sends", true, Qt::Key_Return, Qt::NoModifier, false},
        {"keypad Enter with Ctrl, Ctrl+Enter sends", true, Qt::Key_Enter,
         Qt::ControlModifier | Qt::KeypadModifier, true},
        {"Return, Enter sends", false, Qt::Key_Return, Qt::NoModifier, true},
        {"Ctrl+Return, Enter sends", false, Qt::Key_Return, Qt::ControlModifier, false},
        {"keypad Enter, Enter sends", false, Qt::Key_Enter, Qt::KeypadModifier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handler->ctrlEnter = c.ctrlEnterSends;
        const int sentBefore = log.count("sendTextMessage");
        EXPECT_EQ(pressTakenByThePanel(c.key, c.modifiers), c.sends);
        EXPECT_EQ(log.count("sendTextMessage") - sentBefore, c.sends ? 1 : 0);
    }
    // Other keys go to the input.
    panel->input()->setPlainText("line");
    panel->input()->moveCursor(QTextCursor::End);
    QTest::keyClick(panel->input(), Qt::Key_A);
    EXPECT_EQ(panel->input()->toPlainText(), "linea");
}

TEST_F(PanelSendKeyTest, TheMenuStoresTheChoiceAndTheNextReadingShowsIt)
{
    handler->ctrlEnter = true;
    EXPECT_EQ(panel->reloadSendKeySetting(), 0);
    EXPECT_TRUE(panel->ctrlEnterSendAction()->isChecked());
    EXPECT_FALSE(panel->enterSendAction()->isChecked());

    panel->enterSendAction()->trigger();
    EXPECT_EQ(log.count("setCtrlEnterSends 0"), 1);
    EXPECT_FALSE(handler->ctrlEnter);
    EXPECT_TRUE(panel->enterSendAction()->isChecked());
    EXPECT_FALSE(panel->ctrlEnterSendAction()->isChecked());
    EXPECT_TRUE(pressTakenByThePanel(Qt::Key_Return, Qt::NoModifier)) << "Enter now sends";

    panel->ctrlEnterSendAction()->trigger();
    EXPECT_EQ(log.count("setCtrlEnterSends 1"), 1);
    EXPECT_TRUE(handler->ctrlEnter);

    // The settings window changed it behind the panel's back.
    handler->ctrlEnter = false;
    panel->reloadSendKeySetting();
    EXPECT_TRUE(panel->enterSendAction()->isChecked());
    QAction stranger("other", nullptr);
    const int before = static_cast<int>(log.calls.size());
    panel->onCheckSendKeyEvent(&stranger);
    EXPECT_EQ(static_cast<int>(log.calls.size()), before) << "an action of no menu of ours is ignored";
}

TEST_F(PanelSendKeyTest, ScreenShotShortcutIsTheCustomKeyOrAltC)
{
    const CVZPushButton* shot = panel->centerToolBar()->screenShotButton();
    EXPECT_EQ(shot->shortcut(), QKeySequence("Alt+C")) << "the panel was made before the handler came";
    handler->shotHotKey = "Ctrl+Alt+A";
    panel->reloadSendKeySetting();
    EXPECT_EQ(shot->shortcut(), QKeySequence("Ctrl+Alt+A"));
    handler->shotHotKey.clear(); // no custom key, or an empty one
    panel->reloadSendKeySetting();
    EXPECT_EQ(shot->shortcut(), QKeySequence("Alt+C"));
}

} // namespace panel_send_key_test
