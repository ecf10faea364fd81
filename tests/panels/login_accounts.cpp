// Remembered accounts between the store and the login window: the file that
// keeps their digests is private to the clerk, and neither the digest nor a
// typed password shows in the window or reaches a log.

#include "login_fakes.h"

#include "VZAppFolders.h"
#include "VZGlobalConfig.h"
#include "VZMessageBox.h"
#include "vztest_qt_messages.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <sys/stat.h>

namespace {

using vztest::savedAccount;

const char* const kAccountsDigest = "5f4dcc3b5aa765d61d8327deb882cf99";

unsigned accountsModeOf(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The store in a home of its own, as the client sets it up at start.
class RememberedAccounts : public vztest::LoginWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* old = std::getenv(name);
            m_saved.push_back({name, old != nullptr, old != nullptr ? old : ""});
        }
        const std::string root = m_home.path().toStdString() + "/";
        QDir().mkpath(m_home.filePath("home"));
        QDir().mkpath(m_home.filePath("program"));
        ::setenv("HOME", (root + "home/").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "config/").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "data/").c_str(), 1);
        CVZGlobalConfig::resetProcessValues();
        setProgramFolderOverride(root + "program/");
        resetFolders();
        setMessageBoxFunction([](const std::string&, const std::string&) {});
        applicationFolders();
        g_globalConfig.loginList().clear();
        vztest::LoginWindowTest::SetUp();
    }
    void TearDown() override
    {
        vztest::LoginWindowTest::TearDown();
        g_globalConfig.loginList().clear();
        setMessageBoxFunction(nullptr);
        CVZGlobalConfig::resetProcessValues();
        setProgramFolderOverride(std::string());
        resetFolders();
        for (const SavedVariable& v : m_saved) {
            if (v.set)
                ::setenv(v.name, v.value.c_str(), 1);
            else
                ::unsetenv(v.name);
        }
    }

    struct SavedVariable
    {
        const char* name;
        bool set;
        std::string value;
    };
    QTemporaryDir m_home;
    std::vector<SavedVariable> m_saved;
};

// Every text the window shows, in any of its widgets.
QStringList accountsShownTexts(QWidget& window)
{
    QStringList texts;
    for (QLineEdit* edit : window.findChildren<QLineEdit*>())
        texts << edit->text() << edit->displayText() << edit->placeholderText();
    for (QLabel* label : window.findChildren<QLabel*>())
        texts << label->text() << label->toolTip();
    for (QComboBox* box : window.findChildren<QComboBox*>()) {
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i) << box->itemData(i, Qt::ToolTipRole).toString();
    }
    return texts;
}

TEST_F(RememberedAccounts, DigestStaysInThePrivateFileAndNeverShows)
{
    vztest::CQtMessageCatcher messages;
    g_globalConfig.saveLoginUser(savedAccount("bob", false, false, 1));
    g_globalConfig.saveLoginUser(savedAccount("alice", true, true, 2, kAccountsDigest));
    const std::string file = publicFolder() + "全局配置.db";
    EXPECT_EQ(accountsModeOf(file), 0600u);
    EXPECT_EQ(accountsModeOf(publicFolder()) & 077, 0u);

    window->show();
    window->setUserLoginInfoList(g_globalConfig.loginList());
    EXPECT_EQ(panel().account(), "alice");
    EXPECT_EQ(passwordEdit().text(),
              QString::fromLatin1(IVZOnlineClerkLoginDialogHandler::kRememberedPasswordMark));
    for (const QString& text : accountsShownTexts(*window))
        EXPECT_FALSE(text.contains(kAccountsDigest)) << text.toStdString();

    // Signing in hands the mark on: the handler takes it for the stored digest.
    clock->advance(CVZOnlineClerkLoginWindow::kAutoLoginDelayMs);
    ASSERT_EQ(handler->logins.size(), 1u);
    EXPECT_EQ(handler->logins[0].password, IVZOnlineClerkLoginDialogHandler::kRememberedPasswordMark);

    // A typed password of another account leaves no trace in the log either,
    // and is gone from the box once the sign-in it was typed for succeeded.
    accountBox().setEditText("carol");
    QTest::keyClicks(&passwordEdit(), "carol-secret");
    QTest::keyClick(&passwordEdit(), Qt::Key_Return);
    ASSERT_EQ(handler->logins.size(), 2u);
    window->setUserLoginInfoList({savedAccount("carol", false, false)});
    EXPECT_TRUE(passwordEdit().text().isEmpty());
    for (const QString& line : messages.lines()) {
        EXPECT_FALSE(line.contains(kAccountsDigest)) << line.toStdString();
        EXPECT_FALSE(line.contains("carol-secret")) << line.toStdString();
    }
}

} // namespace
