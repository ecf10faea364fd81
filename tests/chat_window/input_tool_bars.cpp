// The chat tool bars: which clicks give which signals, the font bar's state
// setters, the tools' disabling and the screenshot shortcut.
#include "VZChatCenterToolBar.h"
#include "VZChatFontToolBar.h"
#include "VZComboBox.h"
#include "VZPushButton.h"

#include <QFontDatabase>
#include <QLocale>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kToolBarWaitMs = 60000;

void toolBarClick(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
}

TEST(ChatCenterToolBar, EachToolGivesItsSignal)
{
    CVZChatCenterToolBar bar;
    QSignalSpy font(&bar, &CVZChatCenterToolBar::onFontClick);
    QSignalSpy face(&bar, &CVZChatCenterToolBar::onFaceClick);
    QSignalSpy cut(&bar, &CVZChatCenterToolBar::onCutScreenClick);
    QSignalSpy picture(&bar, &CVZChatCenterToolBar::onSendPictureClick);
    QSignalSpy calc(&bar, &CVZChatCenterToolBar::onRunCalcClick);
    QSignalSpy history(&bar, &CVZChatCenterToolBar::onHistoryClick);

    toolBarClick(bar.fontButton());
    toolBarClick(bar.fontButton());
    ASSERT_EQ(font.count(), 2);
    EXPECT_TRUE(font.at(0).at(0).toBool());
    EXPECT_FALSE(font.at(1).at(0).toBool());

    toolBarClick(bar.faceButton());
    toolBarClick(bar.screenShotButton());
    toolBarClick(bar.pictureButton());
    toolBarClick(bar.calcButton());
    EXPECT_EQ(face.count(), 1);
    EXPECT_EQ(cut.count(), 1);
    EXPECT_EQ(picture.count(), 1);
    EXPECT_EQ(calc.count(), 1);

    toolBarClick(bar.historyButton());
    ASSERT_EQ(history.count(), 1);
    EXPECT_TRUE(history.at(0).at(0).toBool());
    EXPECT_EQ(bar.height(), CVZChatCenterToolBar::kHeight);
}

TEST(ChatCenterToolBar, CloseHistoryUnchecksOnlyAnOpenHistory)
{
    CVZChatCenterToolBar bar;
    QSignalSpy history(&bar, &CVZChatCenterToolBar::onHistoryClick);
    bar.closeHistory();
    EXPECT_EQ(history.count(), 0);

    toolBarClick(bar.historyButton());
    bar.closeHistory();
    ASSERT_EQ(history.count(), 2);
    EXPECT_FALSE(history.at(1).at(0).toBool());
    EXPECT_FALSE(bar.historyButton()->isChecked());
}

TEST(ChatCenterToolBar, DisablingLeavesTheCalculatorAlone)
{
    CVZChatCenterToolBar bar;
    bar.setToolsDisabled(true);
    for (QWidget* tool :
         {static_cast<QWidget*>(bar.fontButton()), static_cast<QWidget*>(bar.historyButton()),
          static_cast<QWidget*>(bar.faceButton()), static_cast<QWidget*>(bar.screenShotButton()),
          static_cast<QWidget*>(bar.pictureButton())})
        EXPECT_FALSE(tool->isEnabled()) << tool->objectName().toStdString();
    EXPECT_TRUE(bar.calcButton()->isEnabled());
    bar.setToolsDisabled(false);
    EXPECT_TRUE(bar.fontButton()->isEnabled());
    EXPECT_TRUE(bar.pictureButton()->isEnabled());
}

TEST(ChatCenterToolBar, TheScreenshotShortcutClicksTheTool)
{
    QWidget window;
    auto* bar = new CVZChatCenterToolBar(&window);
    bar->setScreenShotShortcut(QStringLiteral("Alt+C"));
    EXPECT_EQ(bar->screenShotButton()->toolTip(), QStringLiteral("屏幕截图Alt+C"));
    QSignalSpy cut(bar, &CVZChatCenterToolBar::onCutScreenClick);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kToolBarWaitMs));
    QTest::keyClick(&window, Qt::Key_C, Qt::AltModifier);
    // A shortcut clicks with a short animation.
    ASSERT_TRUE(cut.count() == 1 || cut.wait(kToolBarWaitMs));
    EXPECT_EQ(cut.count(), 1);
}

TEST(ChatFontToolBar, StartsHiddenWithEverySizeAndNothingChecked)
{
    CVZChatFontToolBar bar;
    EXPECT_TRUE(bar.isHidden());
    QStringList sizes;
    for (int i = 0; i < bar.sizeCombo()->count(); ++i)
        sizes << bar.sizeCombo()->itemText(i);
    EXPECT_EQ(sizes, QStringList(
                         {"8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21"}));
    EXPECT_EQ(bar.sizeCombo()->currentIndex(), 0);
    EXPECT_FALSE(bar.sizeCombo()->isEditable());
    EXPECT_FALSE(bar.familyCombo()->isEditable());
    // As wide as the longest family name needs, within its bounds: the
    // system's families show whole unless the box is at its greatest width.
    CVZComboBox* families = bar.familyCombo();
    EXPECT_GE(families->width(), CVZChatFontToolBar::kFamilyWidth);
    EXPECT_LE(families->width(), CVZChatFontToolBar::kFamilyMaxWidth);
    if (families->width() < CVZChatFontToolBar::kFamilyMaxWidth) {
        for (int i = 0; i < families->count(); ++i) {
            families->setCurrentIndex(i);
            EXPECT_EQ(families->shownText(), families->itemText(i));
        }
    }
    EXPECT_FALSE(bar.boldButton()->isChecked());
    EXPECT_FALSE(bar.italicButton()->isChecked());
    EXPECT_FALSE(bar.underlineButton()->isChecked());
    EXPECT_EQ(bar.colorButton()->toolTip(), QStringLiteral("颜色"));
}

TEST(ChatFontToolBar, AFamilyNameWiderThanItsBoxEndsInAnEllipsis)
{
    CVZChatFontToolBar bar;
    bar.show();
    CVZComboBox* families = bar.familyCombo();
    const int width = families->width();
    QStyleOptionComboBox option;
    option.initFrom(families);
    option.editable = false;
    const int field =
        families->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, families)
            .width();
    const QString wide = QStringLiteral("Droid Sans Fallback Condensed Extra Wide");
    struct Case
    {
        const char* what;
        QString family;
        bool elided;
    };
    const Case cases[] = {
        {"a wide name", wide, true},
        {"a short name", QStringLiteral("Sans"), false},
        {"a wide CJK name", QStringLiteral("文泉驿等宽微米黑加长名称字体"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        families->addItem(c.family);
        families->setCurrentIndex(families->count() - 1);
        const QString shown = families->shownText();
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.elided) << shown.toStdString();
        EXPECT_EQ(shown == c.family, !c.elided);
        EXPECT_LE(families->fontMetrics().horizontalAdvance(shown), field);
        EXPECT_EQ(families->currentText(), c.family) << "the chosen family itself is whole";
    }
    EXPECT_EQ(families->width(), width) << "a family added later does not widen the box";
}

TEST(ChatFontToolBar, SetCurrentFontSelectsExactMatchesOnlyAndEmitsNothing)
{
    CVZChatFontToolBar bar;
    // A known list, so the test does not depend on the machine's fonts.
    bar.familyCombo()->clear();
    bar.familyCombo()->addItems({"Noto Sans CJK SC", "AR PL UMing"});
    QSignalSpy name(&bar, &CVZChatFontToolBar::onFontName);
    QSignalSpy size(&bar, &CVZChatFontToolBar::onFontSize);

    struct Case
    {
        const char* what;
        const char* family;
        int size;
        const char* family_shown;
        const char* size_shown;
    };
    const Case cases[] = {
        {"both known", "AR PL UMing", 12, "AR PL UMing", "12"},
        {"a family the system lacks", "Nowhere Sans", 9, "AR PL UMing", "9"},
        {"a family in another case", "noto sans cjk sc", 21, "AR PL UMing", "21"},
        {"a size above the list", "Noto Sans CJK SC", 22, "Noto Sans CJK SC", "21"},
        {"a size below the list", "Noto Sans CJK SC", 7, "Noto Sans CJK SC", "21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bar.setCurrentFont(QString::fromUtf8(c.family), c.size);
        EXPECT_EQ(bar.familyCombo()->currentText(), QString::fromUtf8(c.family_shown));
        EXPECT_EQ(bar.sizeCombo()->currentText(), QString::fromUtf8(c.size_shown));
    }
    EXPECT_EQ(name.count(), 0);
    EXPECT_EQ(size.count(), 0);
}

// The clerk's default face, 宋体, is not on a Linux desktop: the bar showed the
// first CJK family of the list (Noto Sans CJK HK, Hong Kong forms) to a clerk
// in Taiwan. It shows the family fontconfig chooses for the desktop's language.
TEST(ChatFontToolBar, AFaceNotInstalledShowsTheFamilyFontconfigChoosesForTheLanguage)
{
    const QStringList installed = QFontDatabase().families();
    for (const char* needed :
         {"Noto Sans CJK HK", "Noto Sans CJK SC", "Noto Sans CJK TC", "Noto Sans CJK JP"}) {
        if (!installed.contains(needed)) {
            GTEST_SKIP() << needed << " is not installed (fonts-noto-cjk)";
        }
    }
    const struct
    {
        const char* face;
        const char* locale;
        const char* family;
    } cases[] = {
        {"宋体", "zh_TW.UTF-8", "Noto Sans CJK TC"},
        {"宋体", "zh_CN.UTF-8", "Noto Sans CJK SC"},
        {"宋体", "zh_HK", "Noto Sans CJK HK"},
        {"Noto Sans CJK JP", "zh_TW", "Noto Sans CJK JP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + c.locale);
        EXPECT_EQ(CVZChatFontToolBar::standInFamily(QString::fromUtf8(c.face), c.locale).toStdString(),
                  c.family);
    }
    // The bar in each desktop language.
    const QLocale before;
    const std::shared_ptr<void> restore(nullptr, [before](void*) { QLocale::setDefault(before); });
    for (const auto& c : cases) {
        if (std::string(c.face) != "宋体")
            continue;
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        CVZChatFontToolBar bar;
        QSignalSpy name(&bar, &CVZChatFontToolBar::onFontName);
        bar.setCurrentFont(QStringLiteral("宋体"), 12);
        EXPECT_EQ(bar.familyCombo()->currentText().toStdString(), c.family);
        EXPECT_EQ(name.count(), 0);
    }
}

TEST(ChatFontToolBar, ChoicesOfTheClerkBecomeSignals)
{
    CVZChatFontToolBar bar;
    bar.familyCombo()->clear();
    bar.familyCombo()->addItems({"Noto Sans CJK SC", "AR PL UMing"});
    QSignalSpy name(&bar, &CVZChatFontToolBar::onFontName);
    QSignalSpy size(&bar, &CVZChatFontToolBar::onFontSize);
    QSignalSpy bold(&bar, &CVZChatFontToolBar::onFontBold);
    QSignalSpy italic(&bar, &CVZChatFontToolBar::onItalic);
    QSignalSpy underline(&bar, &CVZChatFontToolBar::onUnderLine);
    QSignalSpy colour(&bar, &CVZChatFontToolBar::onFontColor);

    bar.setCurrentFont(QStringLiteral("Noto Sans CJK SC"), 11);
    QTest::keyClick(bar.sizeCombo(), Qt::Key_Down);
    ASSERT_EQ(size.count(), 1);
    EXPECT_EQ(size.at(0).at(0).toInt(), 12);
    QTest::keyClick(bar.familyCombo(), Qt::Key_Down);
    ASSERT_EQ(name.count(), 1);
    EXPECT_EQ(name.at(0).at(0).toString(), QStringLiteral("AR PL UMing"));

    toolBarClick(bar.boldButton());
    toolBarClick(bar.italicButton());
    toolBarClick(bar.underlineButton());
    toolBarClick(bar.colorButton());
    ASSERT_EQ(bold.count(), 1);
    EXPECT_TRUE(bold.at(0).at(0).toBool());
    ASSERT_EQ(italic.count(), 1);
    ASSERT_EQ(underline.count(), 1);
    EXPECT_EQ(colour.count(), 1);

    // The panel's setters speak through the same signals; an unchanged state says nothing.
    bar.setBoldChecked(false);
    bar.setItalicChecked(true);
    bar.setUnderlineChecked(false);
    ASSERT_EQ(bold.count(), 2);
    EXPECT_FALSE(bold.at(1).at(0).toBool());
    EXPECT_EQ(italic.count(), 1);
    ASSERT_EQ(underline.count(), 2);
    EXPECT_FALSE(underline.at(1).at(0).toBool());

    bar.onFontSelectSize(QStringLiteral("016"));
    EXPECT_EQ(size.at(1).at(0).toInt(), 16) << "read in base 10";
}

} // namespace

namespace {

// The bars are made before they have a parent (at the default size of a
// window); they must still fit a narrow panel, the history tool at the right.
TEST(ChatToolBarsLayout, BarsMadeWithoutAParentFitANarrowPanel)
{
    constexpr int kNarrowPanel = 435;
    QWidget panel;
    auto* tools = new CVZChatCenterToolBar;
    auto* fonts = new CVZChatFontToolBar;
    fonts->show();
    auto* column = new QVBoxLayout(&panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(fonts);
    column->addWidget(tools);
    EXPECT_LE(panel.minimumSizeHint().width(), kNarrowPanel);
    panel.resize(kNarrowPanel, 200);
    panel.show();
    column->activate();
    EXPECT_EQ(tools->width(), kNarrowPanel);
    EXPECT_EQ(fonts->width(), kNarrowPanel);
    EXPECT_EQ(tools->historyButton()->geometry().right(), tools->contentsRect().right() - 2)
        << "right margin 2";
    EXPECT_LT(tools->calcButton()->geometry().right(), tools->historyButton()->x());
}

} // namespace
