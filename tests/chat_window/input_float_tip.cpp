// The float tip: three seconds of the platform clock from the latest tip,
// the close button, and the text shown as text.
#include "VZButton.h"
#include "VZFloatTipPanel.h"
#include "VZMessageWindow.h"
#include "VZUIUtility.h"

#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class FloatTip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_clock = std::make_unique<vzplat::ManualTimerClock>();
        m_tip = new CVZFloatTipPanel(&m_window);
        m_tip->hide();
        m_window.show();
    }
    void TearDown() override
    {
        delete m_tip;
        m_clock.reset();
    }

    std::unique_ptr<vzplat::ManualTimerClock> m_clock;
    QWidget m_window;
    CVZFloatTipPanel* m_tip = nullptr;
};

TEST_F(FloatTip, ATipStaysThreeSecondsFromItsOwnCall)
{
    m_tip->showTip(QStringLiteral("first"));
    EXPECT_TRUE(m_tip->isVisible());
    EXPECT_EQ(m_tip->height(), CVZFloatTipPanel::kHeight);
    m_clock->advance(1000);
    m_tip->showTip(QStringLiteral("second"));
    EXPECT_TRUE(m_tip->textLabel()->text().contains(QStringLiteral("second")));
    EXPECT_FALSE(m_tip->textLabel()->text().contains(QStringLiteral("first")));
    m_clock->advance(2999);
    EXPECT_TRUE(m_tip->isVisible()) << "the first tip's period does not end the second";
    m_clock->advance(1);
    EXPECT_FALSE(m_tip->isVisible());
    EXPECT_FALSE(m_tip->timerActive());

    // Once closed, the strip is left alone.
    m_tip->show();
    m_clock->advance(10000);
    EXPECT_TRUE(m_tip->isVisible());
}

TEST_F(FloatTip, TheCloseButtonEndsTheTipAndItsTimer)
{
    m_tip->showTip(QStringLiteral("too long"));
    QTest::mouseClick(m_tip->closeButton(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_FALSE(m_tip->isVisible());
    EXPECT_FALSE(m_tip->timerActive());
    m_tip->show();
    m_clock->advance(CVZFloatTipPanel::kShowPeriodMs * 2);
    EXPECT_TRUE(m_tip->isVisible()) << "no timeout after the close";
}

TEST_F(FloatTip, TheTextIsShownAsTextBesideTheRemindIcon)
{
    // The Skins folder of the test program holds no Tip_Remind.png: the text still shows.
    const QString texts[] = {QStringLiteral("消息不能为空"),
                             QStringLiteral("<b>x</b> & <img src=/etc/passwd>"), QStringLiteral("%1 \\ '\"")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        m_tip->showTip(text);
        QTextDocument shown;
        shown.setHtml(m_tip->textLabel()->text());
        EXPECT_EQ(shown.toPlainText().remove(QChar::ObjectReplacementCharacter), text);
        EXPECT_EQ(m_tip->textLabel()->text().count(QStringLiteral("<img")), 1);
        EXPECT_TRUE(m_tip->textLabel()->text().contains(
            QStringLiteral("<img src=\"%1Tip_Remind.png\"/>").arg(uiSkinFolder())));
        EXPECT_TRUE(m_tip->textLabel()->text().contains(QStringLiteral("#357791")));
    }
}

} // namespace
