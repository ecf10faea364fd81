// The application object of the programs with windows: the language from the
// locale, the default font, the links' colour and the quit rule.

#include "VZApplication.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// Restores what CVZApplication::settle changes in the test program's
// application.
class ApplicationSettleFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        QApplication::setFont(m_font);
        QApplication::setQuitOnLastWindowClosed(m_quit);
        QApplication::setPalette(m_palette);
    }

    QFont m_font = QApplication::font();
    QPalette m_palette = QApplication::palette();
    bool m_quit = QApplication::quitOnLastWindowClosed();
};

TEST(Application, TheLocalesNameChoosesTheLanguage)
{
    struct Case
    {
        const char* locale;
        CVZApplication::EVZLanguage language;
    };
    const Case cases[] = {
        {"zh_TW", CVZApplication::kTraditionalChinese}, {"zh_HK", CVZApplication::kTraditionalChinese},
        {"zh_MO", CVZApplication::kTraditionalChinese}, {"ZH_hk", CVZApplication::kTraditionalChinese},
        {"zh_CN", CVZApplication::kSimplifiedChinese},  {"zh_SG", CVZApplication::kSimplifiedChinese},
        {"zh_cn", CVZApplication::kSimplifiedChinese},  {"en_US", CVZApplication::kOtherLanguage},
        {"zh", CVZApplication::kOtherLanguage},         {"C", CVZApplication::kOtherLanguage},
        {"", CVZApplication::kOtherLanguage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(CVZApplication::languageOf(QString::fromLatin1(c.locale)), c.language);
    }
}

TEST_F(ApplicationSettleFixture, SimplifiedChineseAloneGetsTheThirteenPixelFontAndNoWindowEndsTheRun)
{
    struct Case
    {
        const char* what;
        CVZApplication::EVZLanguage language;
        bool font;
    };
    const Case cases[] = {
        {"traditional", CVZApplication::kTraditionalChinese, false},
        {"other", CVZApplication::kOtherLanguage, false},
        {"simplified", CVZApplication::kSimplifiedChinese, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::setFont(m_font);
        QApplication::setQuitOnLastWindowClosed(true);
        QTranslator translator;
        CVZApplication::settle(c.language, translator);
        EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
        const QFont font = QApplication::font();
        if (c.font) {
            EXPECT_EQ(font.pixelSize(), CVZApplication::kDefaultFontPixels);
            EXPECT_EQ(font.family(), QStringLiteral("Tahoma,宋体"));
        } else {
            EXPECT_EQ(font, m_font);
        }
        // Links read as links of the skin in every window, whatever the language.
        EXPECT_EQ(QApplication::palette().color(QPalette::Link), QColor(0x00, 0x66, 0xcc));
        EXPECT_EQ(QApplication::palette().color(QPalette::LinkVisited), QColor(0x00, 0x66, 0xcc));
        // Without its translation files the client runs untranslated.
        EXPECT_EQ(QCoreApplication::translate("CVZMessageBox", "确定"), QStringLiteral("确定"));
    }
}

} // namespace
