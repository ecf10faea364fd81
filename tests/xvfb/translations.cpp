// The client on a Chinese desktop, against the simulated service: on a
// Traditional Chinese one (zh_TW) the login window, the main window and the
// chat's file dialog read in Traditional Chinese with Taiwan's words; on a
// Simplified Chinese one (zh_CN) the file dialog, Qt's own, reads in
// Simplified Chinese as the rest of the client. Pictures of the windows go to
// KWZKF_BINARY_DIR/xvfb-pictures/.
#include "chat_client_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QUrl>

#include <gtest/gtest.h>

// Named: the test programs are unity builds.
namespace xvfb_translations {

constexpr int kVisitor = 70101;

QString words(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

class TranslatedClientOnScreen : public ::testing::Test
{
protected:
    // The client on a desktop of the locale, at its login window.
    void start(const char* locale)
    {
        QString why;
        m_display = vztest::testDisplay(why);
        if (m_display.isEmpty())
            GTEST_SKIP() << why.toStdString();
        vztest::SimulatedService::Options options;
        options.link << vztest::installedArtwork();
        ASSERT_TRUE(m_service.start(options)) << m_service.error().toStdString();
        QProcessEnvironment env = vztest::onDisplay(m_service.clientEnvironment("a"), m_display);
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANGUAGE"})
            env.remove(name);
        env.insert("LANG", QString::fromLatin1(locale) + ".UTF-8");
        m_client.setProgram(vztest::HeadlessClient::programPath("kwzkf_e2e"));
        ASSERT_TRUE(m_client.start(env)) << m_client.error().toStdString();
    }

    void TearDown() override { vztest::keepFailurePicture(m_client); }

    bool act(const QString& command, const QString& what) { return vztest::act(m_client, command, what); }

    // The text a named widget shows, once it is shown.
    QString textOf(const QString& name)
    {
        QString text;
        const bool shown = m_client.waitUntil(
            [&]() {
                const QString answer = m_client.ask("ui-state " + name);
                if (!answer.startsWith("ok "))
                    return false;
                text = QJsonDocument::fromJson(answer.mid(3).toUtf8()).object().value("text").toString();
                return true;
            },
            name);
        EXPECT_TRUE(shown) << name.toStdString() << " is not shown";
        return text;
    }

    void picture(const QString& name)
    {
        const QString folder = QString(KWZKF_BINARY_DIR) + "/xvfb-pictures";
        QDir().mkpath(folder);
        const QString path = folder + "/" + name + ".png";
        EXPECT_EQ(m_client.ask("screenshot " + QUrl::toPercentEncoding(path)), "ok") << path.toStdString();
    }

    // Signed in from the login window, as the clerk does it; the timers of
    // the sign-in run on the client's virtual clock.
    void signIn()
    {
        ASSERT_TRUE(act("ui-type loginAccount demo", "the login window's account box"));
        ASSERT_TRUE(act("ui-type loginPassword demo-pass", "the login window's password box"));
        ASSERT_TRUE(act("ui-click loginButton", "the login button"));
        QElapsedTimer real;
        real.start();
        for (int advanced = 0; m_client.status("state") != 3; advanced += 100) {
            ASSERT_TRUE(m_client.isRunning() && real.elapsed() < 60000)
                << "not signed in (" << m_client.ask("status").toStdString() << ")\n"
                << m_client.output().toStdString();
            m_client.ask(advanced < 10000 ? "advance 100 100" : "advance 1 1");
        }
        ASSERT_TRUE(vztest::ignoreSentenceUpload(m_client)) << m_client.error().toStdString();
    }

    // A visitor's conversation in the chat panel.
    void openConversation()
    {
        vztest::playVisitorSteps(m_service,
                                 {QJsonObject{{"visitor", kVisitor}, {"do", "arrive"}},
                                  QJsonObject{{"visitor", kVisitor}, {"do", "chat"}, {"text", "hi"}}});
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_client.waitUntil(
            [&]() {
                const QString answer = m_client.ask("panel-state");
                const QJsonObject state = QJsonDocument::fromJson(answer.mid(3).toUtf8()).object();
                return state.value("visitor").toArray() == QJsonArray{1, kVisitor} &&
                       state.value("input").toObject().value("enabled").toBool();
            },
            "the visitor's conversation"));
    }

    // The dialog of the chat's picture button open.
    void openPictureDialog()
    {
        ASSERT_TRUE(act("ui-click chatPictureTool", "the picture button"));
        ASSERT_TRUE(m_client.waitUntil(
            [&]() { return m_client.ask("ui-state lookInLabel").startsWith("ok "); }, "the file dialog"));
    }

    struct SDialogTexts
    {
        QString lookIn;
        QString fileName;
        QString fileType;
    };
    SDialogTexts dialogTexts()
    {
        return {textOf("lookInLabel"), textOf("fileNameLabel"), textOf("fileTypeLabel")};
    }

    QString m_display;
    vztest::SimulatedService m_service;
    vztest::HeadlessClient m_client;
};

TEST_F(TranslatedClientOnScreen, ATraditionalChineseDesktopReadsTraditionalChineseEverywhere)
{
    start("zh_TW");
    if (IsSkipped() || HasFatalFailure())
        return;

    // The login window: the client's own texts, in Taiwan's words.
    EXPECT_EQ(textOf("loginButton"), QStringLiteral("登  入"));
    EXPECT_EQ(textOf("loginRememberPassword"), QStringLiteral("記住密碼"));
    EXPECT_EQ(textOf("loginAutoLogin"), QStringLiteral("自動登入"));
    picture("zh_TW_login_window");

    signIn();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(m_client.ask("main-window maximize"), "ok");
    // The main window: its tabs and labels, also those whose texts are kept
    // in constants and tables.
    EXPECT_TRUE(act("ui-tab " + words(QStringLiteral("對話列表")), "the conversation list's tab"));
    EXPECT_TRUE(textOf("filterBarCount").contains(QStringLiteral("訪客數")));
    openConversation();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(act("ui-tab " + words(QStringLiteral("常用語")), "the side tabs' sentences tab"));
    openPictureDialog();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(textOf("choosePictureDialog"), QStringLiteral("請選擇要傳送的圖片"));

    // Qt's own file dialog, in the same language.
    const SDialogTexts dialog = dialogTexts();
    EXPECT_EQ(dialog.lookIn, QStringLiteral("尋找於："));
    EXPECT_EQ(dialog.fileName, QStringLiteral("檔名(&N)："));
    EXPECT_EQ(dialog.fileType, QStringLiteral("檔案型態："));
    picture("zh_TW_main_window_file_dialog");
    EXPECT_TRUE(act("ui-button " + words(QStringLiteral("取消")), "the dialog's cancel button"));
}

TEST_F(TranslatedClientOnScreen, ASimplifiedChineseDesktopGetsQtsOwnTextsInSimplifiedChinese)
{
    start("zh_CN");
    if (IsSkipped() || HasFatalFailure())
        return;
    EXPECT_EQ(textOf("loginButton"), QStringLiteral("登  录"));
    signIn();
    if (HasFatalFailure())
        return;
    openConversation();
    if (HasFatalFailure())
        return;
    openPictureDialog();
    if (HasFatalFailure())
        return;
    const SDialogTexts dialog = dialogTexts();
    EXPECT_EQ(dialog.lookIn, QStringLiteral("查找范围："));
    EXPECT_EQ(dialog.fileName, QStringLiteral("文件名称(&N)："));
    EXPECT_EQ(dialog.fileType, QStringLiteral("文件类型："));
    picture("zh_CN_file_dialog");
    EXPECT_TRUE(act("ui-button " + words(QStringLiteral("取消")), "the dialog's cancel button"));
}

} // namespace xvfb_translations
