// The hot-key capture of the settings window: what the edit shows and what
// is accepted after each press and release, and that every accepted text is
// read back by the chat panel's hot-key reader as the combination pressed.

#include "VZHotKeyPanel.h"
#include "VZShotScreen.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QTest>
#include <QValidator>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One key event of a capture; `held` are the modifiers down before it.
struct SHotKeyStep
{
    bool press;
    int key;
    Qt::KeyboardModifiers held;
    const char* shown;    // the edit afterwards
    const char* accepted; // the accepted text afterwards
};

void hotKeyPlay(CVZHotKeyPanel& panel, const std::vector<SHotKeyStep>& steps)
{
    QLineEdit* edit = panel.captureEdit();
    int index = 0;
    for (const SHotKeyStep& step : steps) {
        SCOPED_TRACE(index++);
        if (step.press)
            QTest::simulateEvent(edit, true, step.key, step.held, QString(), false);
        else
            QTest::simulateEvent(edit, false, step.key, step.held, QString(), false);
        EXPECT_EQ(edit->text(), QString::fromLatin1(step.shown));
        EXPECT_EQ(panel.hotKeyText(), QString::fromLatin1(step.accepted));
    }
}

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;

TEST(SettingsHotKey, KeysAreComposedShownAndAcceptedOnTheirRelease)
{
    struct Case
    {
        const char* what;
        std::vector<SHotKeyStep> steps;
    };
    const std::vector<Case> cases = {
        {"Ctrl, Alt and A pressed, released A, Alt, Ctrl",
         {{true, Qt::Key_Control, kNone, "Ctrl+", "Old"},
          {true, Qt::Key_Alt, kCtrl, "Ctrl+Alt+", "Old"},
          {true, Qt::Key_A, kCtrlAlt, "Ctrl+Alt+A", "Old"},
          {false, Qt::Key_A, kCtrlAlt, "Ctrl+Alt+A", "Ctrl+Alt+A"},
          {false, Qt::Key_Alt, kCtrlAlt, "Ctrl+Alt+A", "Ctrl+Alt+A"},
          {false, Qt::Key_Control, kCtrl, "Ctrl+Alt+A", "Ctrl+Alt+A"}}},
        {"Ctrl held shows its prefix; released alone, the accepted key again",
         {{true, Qt::Key_Control, kNone, "Ctrl+", "Old"}, {false, Qt::Key_Control, kCtrl, "Old", "Old"}}},
        {"a letter alone is typing: the accepted key stays",
         {{true, Qt::Key_B, kNone, "Old", "Old"}, {false, Qt::Key_B, kNone, "Old", "Old"}}},
        {"a digit alone is typing too",
         {{true, Qt::Key_7, kNone, "Old", "Old"}, {false, Qt::Key_7, kNone, "Old", "Old"}}},
        {"F12 alone", {{true, Qt::Key_F12, kNone, "F12", "Old"}, {false, Qt::Key_F12, kNone, "F12", "F12"}}},
        {"F35 with Ctrl",
         {{true, Qt::Key_F35, kCtrl, "Ctrl+F35", "Old"},
          {false, Qt::Key_F35, kCtrl, "Ctrl+F35", "Ctrl+F35"}}},
        {"Escape alone",
         {{true, Qt::Key_Escape, kNone, "Esc", "Old"}, {false, Qt::Key_Escape, kNone, "Esc", "Esc"}}},
        {"Shift with a page key",
         {{true, Qt::Key_PageDown, Qt::ShiftModifier, "Shift+PageDown", "Old"},
          {false, Qt::Key_PageDown, Qt::ShiftModifier, "Shift+PageDown", "Shift+PageDown"}}},
        {"the Meta key held is written Win+",
         {{true, Qt::Key_D, Qt::MetaModifier | Qt::ShiftModifier, "Win+Shift+D", "Old"},
          {false, Qt::Key_D, Qt::MetaModifier | Qt::ShiftModifier, "Win+Shift+D", "Win+Shift+D"}}},
        {"the Meta key itself is no hot key",
         {{true, Qt::Key_Meta, kNone, "Old", "Old"}, {false, Qt::Key_Meta, Qt::MetaModifier, "Old", "Old"}}},
        {"a key without a name keeps the accepted one",
         {{true, Qt::Key_Comma, kCtrl, "Old", "Old"}, {false, Qt::Key_Comma, kCtrl, "Old", "Old"}}},
        {"Backspace empties both",
         {{true, Qt::Key_Backspace, kNone, "", ""}, {false, Qt::Key_Backspace, kNone, "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVZHotKeyPanel panel;
        panel.setHotKeyText(QStringLiteral("Old"));
        hotKeyPlay(panel, c.steps);
    }
}

TEST(SettingsHotKey, EveryAcceptedTextIsTheCombinationTheChatPanelMatches)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers held;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::MetaModifier},
        {Qt::Key_Z, Qt::MetaModifier | Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier},
        {Qt::Key_C, Qt::AltModifier},
        {Qt::Key_5, Qt::ControlModifier},
        {Qt::Key_Escape, Qt::ControlModifier},
        {Qt::Key_Home, Qt::AltModifier},
        {Qt::Key_End, Qt::ShiftModifier},
        {Qt::Key_Insert, Qt::AltModifier},
        {Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_PageUp, Qt::ControlModifier},
        {Qt::Key_PageDown, Qt::MetaModifier},
        {Qt::Key_Left, Qt::AltModifier},
        {Qt::Key_Right, Qt::AltModifier},
        {Qt::Key_Up, Qt::ControlModifier},
        {Qt::Key_Down, Qt::ShiftModifier},
        {Qt::Key_F1, Qt::NoModifier},
        {Qt::Key_F24, Qt::MetaModifier | Qt::ShiftModifier},
    };
    for (const Case& c : cases) {
        const QKeySequence pressed(static_cast<int>(c.held) | c.key);
        SCOPED_TRACE(pressed.toString().toStdString());
        CVZHotKeyPanel panel;
        QTest::keyClick(panel.captureEdit(), static_cast<Qt::Key>(c.key), c.held);
        ASSERT_FALSE(panel.hotKeyText().isEmpty());
        EXPECT_EQ(CVZShotScreen::hotKeySequence(panel.hotKeyText()), pressed)
            << panel.hotKeyText().toStdString();
    }
}

TEST(SettingsHotKey, TheEditRefusesIdeographsAnInputMethodBrings)
{
    CVZHotKeyPanel panel;
    const QValidator* validator = panel.captureEdit()->validator();
    ASSERT_NE(validator, nullptr);
    struct Case
    {
        QString text;
        QValidator::State state;
    };
    const Case cases[] = {
        {QStringLiteral("Ctrl+Alt+A"), QValidator::Acceptable},
        {QStringLiteral("截图"), QValidator::Invalid},
        {QStringLiteral("Ctrl+龥"), QValidator::Invalid},
        {QStringLiteral("Ctrl+ぁ"), QValidator::Acceptable}, // outside U+4E00-U+9FA5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString text = c.text;
        int position = 0;
        EXPECT_EQ(validator->validate(text, position), c.state);
    }
}

} // namespace
