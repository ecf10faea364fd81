// The UI utilities: time texts, tool-tip wrapping, the escaping of outside
// text, the folders and the version, and the rule for links that leave.
#include "VZAppFolders.h"
#include "VZShell.h"
#include "VZUIUtility.h"

#include <QTextDocument>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Local calendar time to calendar seconds, in the test's own time zone.
int32_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<int32_t>(std::mktime(&t));
}

// What a label or tool tip shows for a text: rich text as rendered, plain
// text as it stands.
QString shownText(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

QString renderedHtml(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

// Texts from visitors and the service that must show as written.
const char* const kHostileTexts[] = {
    "<b>bold</b>",
    "<img src=\"http://evil.example/x.png\">",
    "<a href=\"file:///etc/passwd\">click</a>",
    "<script>alert(1)</script>",
    "a & b &amp; c &lt;",
    "\"quoted\" and 'single'",
    "<p style=\"font-size:200px\">big</p>",
    "<qt>rich</qt>",
    "<!-- comment -->hidden?",
    "< not a tag >",
};

} // namespace

TEST(UIUtility, TimeTextsKeepTheirBlanksAndShowTheDateOnlyForAnotherDay)
{
    const int32_t t = localTime(2014, 3, 7, 9, 5, 3);
    EXPECT_EQ(formatTime(t, true), QStringLiteral(" 2014/03/07 09:05:03 "));
    EXPECT_EQ(formatTime(t, false), QStringLiteral(" 09:05:03 "));

    const int32_t lastOfYesterday = localTime(2014, 3, 6, 23, 59, 59);
    const int32_t firstOfToday = localTime(2014, 3, 7, 0, 0, 1);
    EXPECT_EQ(formatTimeRelative(lastOfYesterday, firstOfToday), QStringLiteral(" 2014/03/06 23:59:59 "));
    EXPECT_EQ(formatTimeRelative(firstOfToday, t), QStringLiteral(" 00:00:01 "));
    // Same day of another month is another day.
    EXPECT_EQ(formatTimeRelative(localTime(2014, 2, 7, 9, 0, 0), t), QStringLiteral(" 2014/02/07 09:00:00 "));

    const QDateTime when(QDate(2014, 3, 7), QTime(9, 5, 3));
    EXPECT_EQ(formatDateTime(when, true), QStringLiteral(" 2014/03/07 09:05:03 "));
    EXPECT_EQ(formatDateTime(when, false), QStringLiteral(" 09:05:03 "));
    EXPECT_EQ(formatDateTimeRelative(when, when.addSecs(3600)), QStringLiteral(" 09:05:03 "));
    EXPECT_EQ(formatDateTimeRelative(when, when.addDays(1)), QStringLiteral(" 2014/03/07 09:05:03 "));
}

TEST(UIUtility, ToolTipsOfLatinTextBreakEveryThirtyFiveCharacters)
{
    struct Case
    {
        const char* what;
        QString text;
        QString expected;
    };
    const QString hundred(100, QLatin1Char('a'));
    const QString seventyOne(71, QLatin1Char('b'));
    const Case cases[] = {
        {"empty", QString(), QString()},
        {"35 characters", QString(35, 'x'), QString(35, 'x')},
        {"70 characters: one break", QString(70, 'x'), QString(35, 'x') + "\n" + QString(35, 'x')},
        {"71 characters: one break, 36 after it", seventyOne, QString(35, 'b') + "\n" + QString(36, 'b')},
        {"100 characters: 35, 35, 30", hundred,
         QString(35, 'a') + "\n" + QString(35, 'a') + "\n" + QString(30, 'a')},
        {"a line feed already there", QStringLiteral("short\n") + QString(80, 'c'),
         QStringLiteral("short\n") + QString(80, 'c')},
        {"a Chinese character later is Latin text", QString(40, 'd') + QStringLiteral("中"),
         QString(35, 'd') + "\n" + QString(5, 'd') + QStringLiteral("中")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(formatToolTipText(c.text), c.expected);
    }
}

TEST(UIUtility, ToolTipsThatBeginWithAnIdeographBecomeAParagraphThatBreaksItself)
{
    const QString text = QStringLiteral("访客") + QString(200, 'e');
    EXPECT_EQ(formatToolTipText(text),
              QStringLiteral("<p style=\"max-width:50px;word-wrap:break-word;line-break:strict; \">%1</p>")
                  .arg(text));
    // The range ends at U+9FA5: U+9FA6 is treated as Latin.
    EXPECT_EQ(formatToolTipText(QString(QChar(0x9FA6)) + QString(40, 'f')).left(1), QString(QChar(0x9FA6)));
    EXPECT_FALSE(formatToolTipText(QString(QChar(0x9FA6))).startsWith(QLatin1String("<p")));
}

TEST(UIUtility, OutsideTextShowsAsWrittenInToolTipsAndRichText)
{
    for (const char* raw : kHostileTexts) {
        const QString text = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        EXPECT_EQ(shownText(formatToolTipText(text)).remove(QLatin1Char('\n')), text);
        EXPECT_EQ(shownText(formatToolTipText(QStringLiteral("中") + text)), QStringLiteral("中") + text);
        EXPECT_EQ(renderedHtml(plainToRichText(text)), text);
        EXPECT_EQ(shownText(QStringLiteral("<p>%1</p>").arg(htmlEscaped(text))), text);
        const QString attribute = htmlAttributeEscaped(text);
        EXPECT_FALSE(attribute.contains(QLatin1Char('"')));
        EXPECT_FALSE(attribute.contains(QLatin1Char('\'')));
        EXPECT_FALSE(attribute.contains(QLatin1Char('<')));
    }
    // A long marked-up Latin text keeps its line breaks once escaped.
    const QString longText = QStringLiteral("<b>") + QString(40, 'g');
    const QString tip = formatToolTipText(longText);
    EXPECT_TRUE(tip.contains(QLatin1String("<br/>")));
    EXPECT_FALSE(tip.contains(QLatin1String("<b>")));
}

TEST(UIUtility, RichTextKeepsLineFeedsAndRunsOfBlanks)
{
    EXPECT_EQ(plainToRichText(QStringLiteral("a\r\nb\nc")), QStringLiteral("a<br/>b<br/>c"));
    EXPECT_EQ(plainToRichText(QStringLiteral("a   b")), QStringLiteral("a &nbsp; b"));
    EXPECT_EQ(htmlAttributeEscaped(QStringLiteral("x\ny\tz")), QStringLiteral("x&#10;y&#9;z"));
}

TEST(UIUtility, FoldersFollowTheProgramFolder)
{
    setProgramFolderOverride("/opt/kwzkf-test");
    applicationFolders();
    EXPECT_EQ(applicationFolder(), QStringLiteral("/opt/kwzkf-test/"));
    EXPECT_EQ(uiSkinFolder(), QStringLiteral("/opt/kwzkf-test/Skins/"));
    EXPECT_EQ(emotionFolder(), QStringLiteral("/opt/kwzkf-test/Emotions/"));
    EXPECT_EQ(uiSoundFolder(), QStringLiteral("/opt/kwzkf-test/Sound/"));
    setProgramFolderOverride("");
    resetFolders();
    EXPECT_TRUE(applicationFolder().endsWith(QLatin1Char('/')));
    EXPECT_FALSE(applicationFolder().endsWith(QLatin1String("//")));
}

TEST(UIUtility, VersionHasFourNumbers)
{
    const QStringList fields = exeFileVersion().split(QLatin1Char('.'));
    ASSERT_EQ(fields.size(), 4);
    for (const QString& field : fields) {
        bool number = false;
        field.toUInt(&number);
        EXPECT_TRUE(number) << field.toStdString();
    }
    EXPECT_TRUE(exeFileVersion().startsWith(QString::fromLatin1(KWZKF_VERSION)));
}

TEST(UIUtility, OnlyHttpAndHttpsLinksLeaveTheClient)
{
    CVZRecordingShell shell;
    CVZShellScope scope(shell);
    struct Case
    {
        const char* url;
        bool opens;
    } cases[] = {
        {"http://www.example.com/a?b=c", true},
        {"HTTPS://www.example.com/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/x", false},
        {"mailto:a@example.com", false},
        {"data:text/html,<b>x</b>", false},
        {"smb://host/share", false},
        {"/usr/bin/xterm", false},
        {"http://", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const size_t before = shell.calls.size();
        EXPECT_EQ(openUrl(QUrl(QString::fromLatin1(c.url))), c.opens);
        EXPECT_EQ(shell.calls.size(), before + (c.opens ? 1 : 0));
    }
    ASSERT_EQ(shell.calls.size(), 2u);
    EXPECT_EQ(shell.calls[0].what, QStringLiteral("openUrl"));
    EXPECT_EQ(shell.calls[0].target, QStringLiteral("http://www.example.com/a?b=c"));
    // The desktop shell refuses the same links on its own.
    CVZDesktopShell desktop;
    EXPECT_FALSE(desktop.openUrl(QUrl(QStringLiteral("file:///etc/passwd"))));
}
