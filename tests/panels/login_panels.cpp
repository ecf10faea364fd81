// The three pages of the login window on their own: the form's limits, keys,
// error line and status chooser; the running sign-in's cancel; the help
// page's OK button and links.

#include "VZButton.h"
#include "VZLoginMessagePanel.h"
#include "VZLoginPanel.h"
#include "VZLoginingPanel.h"
#include "VZShell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTextDocument>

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

// The span of the dark pixels a password box draws right of its icon.
int drawnDotsSpan(QLineEdit* edit)
{
    const QImage picture = edit->grab().toImage();
    const qreal scale = picture.devicePixelRatio();
    int first = -1;
    int last = -1;
    for (int x = int(40 * scale); x < picture.width(); ++x) {
        for (int y = picture.height() / 4; y < picture.height() * 3 / 4; ++y) {
            if (qGray(picture.pixel(x, y)) < 128) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : int((last - first + 1) / scale);
}

TEST(LoginPanel, PasswordDotsStayCompactUnderAChineseDefaultFont)
{
    // A Chinese desktop's default face, as a Chinese locale makes it: its
    // bullet is a speck in a full-width cell.
    const QFontDatabase fonts;
    QString chinese;
    for (const QString& family : fonts.families(QFontDatabase::SimplifiedChinese)) {
        if (fonts.writingSystems(family).contains(QFontDatabase::Latin) && !fonts.isFixedPitch(family)) {
            chinese = family;
            break;
        }
    }
    if (chinese.isEmpty())
        GTEST_SKIP() << "no Chinese face installed";
    const QFont before = QApplication::font();
    QFont desktop(chinese);
    desktop.setPixelSize(13);
    QApplication::setFont(desktop);
    {
        CVZLoginPanel panel;
        panel.show();
        QTest::keyClicks(panel.passwordEdit(), QString(16, QLatin1Char('p')));
        const QChar dot(panel.passwordEdit()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter,
                                                                 nullptr, panel.passwordEdit()));
        EXPECT_EQ(dot, QChar(0x2022));
        // A dot and its gap within two thirds of the font's size, as a Latin
        // face draws it (a full-width cell is the whole size).
        const QFontMetricsF metrics(panel.passwordEdit()->font());
        EXPECT_LT(metrics.horizontalAdvance(QString(16, dot)), 16 * 13 * 2 / 3.0);
        const int span = drawnDotsSpan(panel.passwordEdit());
        EXPECT_GT(span, 16 * 3);
        EXPECT_LT(span, 16 * 13 * 2 / 3);
    }
    QApplication::setFont(before);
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

TEST(LoginPanel, ALongErrorTakesTwoLinesKeepsItsCodeWholeAndShowsTheRestUnderTheMouse)
{
    CVZLoginPanel panel;
    panel.show();
    const QFontMetrics metrics(panel.errorLine()->font());
    const QString code = QStringLiteral("(错误码:4)");
    const QString message = QStringLiteral("账号不存在或已被停用，请核对后重新输入");
    const QString longMessage = message + QStringLiteral("，如仍不能登录请联系贵公司的系统管理员处理");
    const QChar ellipsis(0x2026);
    struct Case
    {
        const char* what;
        QString text;
        int lines;
        QString startsWith;
        QString endsWith;
        bool shortened;
    };
    const Case cases[] = {
        {"a short error shows whole", QStringLiteral("账号不存在(错误码:4)"), 1, QStringLiteral("账号不存在"),
         code, false},
        {"an error of two lines shows whole", message + code, 2, QStringLiteral("账号不存在"), code, false},
        {"a longer message ends in an ellipsis before the code", longMessage + code, 2,
         QStringLiteral("账号不存在"), QString(ellipsis) + code, true},
        {"a full-width bracket is kept too", longMessage + QStringLiteral("（错误码：12）"), 2,
         QStringLiteral("账号"), QString(ellipsis) + QStringLiteral("（错误码：12）"), true},
        {"without a code the middle of the second line gives way",
         QStringLiteral("BEGIN ") + QString(300, QLatin1Char('x')) + QStringLiteral(" END"), 2,
         QStringLiteral("BEGIN"), QStringLiteral("END"), true},
        {"a code as wide as the line is no code",
         QString(300, QLatin1Char('y')) + QLatin1Char('(') + QString(300, QLatin1Char('z')) +
             QLatin1Char(')'),
         2, QStringLiteral("yyy"), QStringLiteral("zz)"), true},
        {"markup is text", QStringLiteral("<b>登录失败</b>(错误码:8)"), 1, QStringLiteral("<b>"),
         QStringLiteral("</b>(错误码:8)"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel.setErrorText(c.text);
        const QString shown = panel.errorLine()->text();
        const QStringList lines = shown.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), c.lines) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(c.startsWith)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(c.endsWith)) << shown.toStdString();
        EXPECT_EQ(shown.contains(ellipsis), c.shortened) << shown.toStdString();
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), CVZLoginPanel::kErrorLineWidth) << line.toStdString();
        if (!c.shortened) {
            EXPECT_EQ(QString(shown).remove(QLatin1Char('\n')), c.text) << "nothing lost at the break";
        }
        EXPECT_EQ(panel.errorLine()->textFormat(), Qt::PlainText);
        EXPECT_EQ(panel.errorLine()->width(), CVZLoginPanel::kErrorLineWidth);
        EXPECT_EQ(panel.errorText(), c.text);
        // The whole text, escaped, is the tool tip of a shortened line only.
        EXPECT_EQ(panel.errorLine()->toolTip().isEmpty(), !c.shortened);
        if (c.shortened) {
            QTextDocument tip;
            tip.setHtml(panel.errorLine()->toolTip());
            EXPECT_EQ(tip.toPlainText().remove(QLatin1Char('\n')).remove(QChar(0x2028)).left(20),
                      c.text.left(20));
        }
    }
    // Latin words break between words.
    const QString latin = QStringLiteral("The account is unknown or was disabled (error 4)");
    panel.setErrorText(latin);
    const QStringList latinLines = panel.errorLine()->text().split(QLatin1Char('\n'));
    EXPECT_EQ(latinLines.size(), 2);
    EXPECT_EQ(latinLines.join(QLatin1Char(' ')), latin) << "broken at a blank";
    // Line breaks of the service do not count: the text flows.
    panel.setErrorText(QStringLiteral("第一行\n第二行\u202E(错误码:9)"));
    EXPECT_EQ(panel.errorLine()->text(), QStringLiteral("第一行 第二行(错误码:9)"));
    panel.setErrorText(QString());
    EXPECT_TRUE(panel.errorLine()->text().isEmpty());
    EXPECT_TRUE(panel.errorLine()->toolTip().isEmpty());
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
