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

TEST_F(ApplicationSettleFixture, EachLanguageGetsItsTranslationsAndFontAndNoWindowEndsTheRun)
{
    // The files are the ones the programs carry (this test program carries
    // them too): Qt's own texts and the client's, both looked up at once.
    struct Case
    {
        const char* what;
        CVZApplication::EVZLanguage language;
        bool font;
        QString open;  // Qt's file dialog's button
        QString login; // a text of the client's own
    };
    const Case cases[] = {
        {"traditional", CVZApplication::kTraditionalChinese, false, QStringLiteral("開啟"),
         QStringLiteral("記住密碼")},
        {"other", CVZApplication::kOtherLanguage, false, QStringLiteral("Open"), QStringLiteral("记住密码")},
        {"simplified", CVZApplication::kSimplifiedChinese, true, QStringLiteral("打开"),
         QStringLiteral("记住密码")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::setFont(m_font);
        QApplication::setQuitOnLastWindowClosed(true);
        QTranslator qtTranslator;
        QTranslator translator;
        CVZApplication::settle(c.language, qtTranslator, translator);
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
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), c.open);
        EXPECT_EQ(QCoreApplication::translate("CVZLoginPanel", "记住密码"), c.login);
    }
}

TEST(Application, TheClientsOwnTextsReadAsTaiwanWritesThem)
{
    // Phrases as well as characters; a word spaced out for a button's look
    // is read as the word it is.
    QTranslator translator;
    ASSERT_TRUE(translator.load(QString::fromLatin1(CVZApplication::kOwnTraditionalFile)));
    struct Case
    {
        const char* context;
        const char* source;
        QString translation;
    };
    const Case cases[] = {
        {"CVZLoginPanel", "登  录", QStringLiteral("登  入")},
        {"CVZLoginPanel", "自动登录", QStringLiteral("自動登入")},
        {"CVZChatingLogWidget", "复 制", QStringLiteral("複 製")},
        {"CVZChatingLogWidget", "打开文件夹", QStringLiteral("開啟資料夾")},
        // Kept in a constant and shown through tr(): read from the sources too.
        {"CVZTransferWidget", "转接客服", QStringLiteral("轉接客服")},
        {"CVZMainMenu", "系统设置", QStringLiteral("系統設定")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(translator.translate(c.context, c.source), c.translation);
    }
}

} // namespace
