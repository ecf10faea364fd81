// The three pages of the login window on their own: the form's limits, keys,
// error line and status chooser; the running sign-in's cancel; the help
// page's OK button and links.

#include "VZButton.h"
#include "VZLoginMessagePanel.h"
#include "VZLoginPanel.h"
#include "VZLoginingPanel.h"
#include "VZShell.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(LoginPanel, AccountAndPasswordKeepTheirLimitsWhenTypedPast)
{
    CVZLoginPanel panel;
    panel.show();
    QTest::keyClicks(panel.accountBox()->lineEdit(), QString(101, QLatin1Char('a')));
    QTest::keyClicks(panel.passwordEdit(), QString(31, QLatin1Char('p')));
    EXPECT_EQ(panel.account(), QString(100, QLatin1Char('a')));
    EXPECT_EQ(panel.password(), QString(30, QLatin1Char('p')));
    EXPECT_EQ(panel.passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(panel.accountBox()->size(), QSize(250, 52));
    EXPECT_EQ(panel.passwordEdit()->size(), QSize(250, 52));
    EXPECT_EQ(panel.loginButton()->size(), QSize(249, 50));
    EXPECT_EQ(panel.accountBox()->maxVisibleItems(), 8);
}

TEST(LoginPanel, ReturnLogsInFromThePasswordBoxOnly)
{
    CVZLoginPanel panel;
    panel.show();
    QSignalSpy logins(&panel, &CVZLoginPanel::onLoginClicked);
    QTest::keyClick(panel.accountBox()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(logins.count(), 0);
    QTest::keyClick(panel.passwordEdit(), Qt::Key_Return);
    QTest::keyClick(panel.passwordEdit(), Qt::Key_Enter);
    EXPECT_EQ(logins.count(), 2);
    QTest::mouseClick(panel.loginButton(), Qt::LeftButton);
    EXPECT_EQ(logins.count(), 3);
    // Return adds nothing to the remembered accounts.
    EXPECT_EQ(panel.accountBox()->count(), 0);
}

TEST(LoginPanel, LongErrorIsElidedInItsMiddleAndNeverWidensTheLine)
{
    CVZLoginPanel panel;
    panel.show();
    const QString text = QStringLiteral("BEGIN ") + QString(300, QLatin1Char('x')) + QStringLiteral(" END");
    panel.setErrorText(text);
    const QString shown = panel.errorLine()->text();
    EXPECT_TRUE(shown.startsWith("BEGIN")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("END")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(panel.errorLine()->width(), 250);
    EXPECT_EQ(panel.errorText(), text);
    panel.setErrorText(QString());
    EXPECT_TRUE(panel.errorLine()->text().isEmpty());
}

TEST(LoginPanel, StatusChooserRefusesIndicesOutsideItsThreeItems)
{
    CVZLoginPanel panel;
    EXPECT_EQ(panel.loginStatus(), 1);
    EXPECT_FALSE(panel.statusBox()->isVisible());
    EXPECT_EQ(panel.statusBox()->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("忙碌"));
    struct Case
    {
        const char* what;
        int index;
        int result;
        int status;
    };
    const Case cases[] = {
        {"away", 2, 0, 3},
        {"past the end", 3, -1, 3},
        {"negative", -1, -1, 3},
        {"busy", 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(panel.setStatusIndex(c.index), c.result);
        EXPECT_EQ(panel.loginStatus(), c.status);
    }
}

TEST(LoginPanel, ChoosingARowReportsItsAccountEvenWhenTheTextStays)
{
    CVZLoginPanel panel;
    panel.show();
    panel.addAccount("alice");
    panel.addAccount("bob");
    ASSERT_EQ(panel.account(), "alice");
    QSignalSpy changes(&panel, &CVZLoginPanel::onUserAccountChange);
    panel.accountBox()->showPopup();
    QAbstractItemView* list = panel.accountBox()->view();
    const QModelIndex first = list->model()->index(0, 0);
    // Left of the delete cross: a plain choice.
    const QPoint onText(list->visualRect(first).left() + 10, list->visualRect(first).center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onText);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toString(), "alice");
    EXPECT_EQ(panel.accountBox()->count(), 2);
}

TEST(LoginingPanel, CancelIsRaisedOncePerClickWhileTheAnimationRuns)
{
    CVZLoginingPanel panel;
    QSignalSpy cancels(&panel, &CVZLoginingPanel::onCancelClicked);
    QTest::mouseClick(panel.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels.count(), 1);
    EXPECT_EQ(panel.cancelButton()->size(), QSize(250, 52));
    EXPECT_EQ(panel.cancelButton()->text(), QStringLiteral("取 消"));
    EXPECT_EQ(panel.movie()->state(), QMovie::Running);
}

TEST(LoginMessagePanel, OkIsRaisedOncePerClickAndLinksGoToTheBrowserOnly)
{
    CVZRecordingShell shell;
    CVZShellScope scope(shell);
    CVZLoginMessagePanel panel;
    panel.show();
    QSignalSpy oks(&panel, &CVZLoginMessagePanel::OnBtnOKClick);
    QTest::mouseClick(panel.okButton(), Qt::LeftButton);
    QTest::mouseClick(panel.okButton(), Qt::LeftButton);
    EXPECT_EQ(oks.count(), 2);

    panel.onLinkClicked("https://example.com/ent?a=1&b=%E4%B8%AD");
    panel.onLinkClicked("file:///etc/passwd");
    panel.onLinkClicked("javascript:alert(1)");
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].target, "https://example.com/ent?a=1&b=%E4%B8%AD");
}

} // namespace
