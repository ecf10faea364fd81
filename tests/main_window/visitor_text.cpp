// Visitor texts as the main window shows them: one line, no reordering by
// bidirectional controls, cut before measuring, and tool tips that show the
// text as written.
#include "VZVisitorText.h"
#include "store_fixture.h"
#include "vztest_hostile_visitors.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using namespace vzvisitortext;
using vztest::shownToolTip;

const QChar kEllipsis(0x2026);

TEST(VisitorText, OneLineFormBlanksControlsAndDropsDirectionControls)
{
    struct Case
    {
        const char* what;
        QString text;
        QString line;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("张三 Zhang"), QStringLiteral("张三 Zhang")},
        {"markup stays text", QStringLiteral("<b>x</b><script>"), QStringLiteral("<b>x</b><script>")},
        {"line breaks", QStringLiteral("a\nb\r\nc\u2028d\u2029e"), QStringLiteral("a b  c d e")},
        {"C0 and C1 controls", QStringLiteral("a\tb") + QChar(0) + QStringLiteral("c\u0085d\u007f"),
         QStringLiteral("a b c d ")},
        {"right-to-left override", QStringLiteral("abc\u202Edef"), QStringLiteral("abcdef")},
        {"embeddings, isolates and marks",
         QStringLiteral("\u202Aa\u202Bb\u202Cc\u202Dd\u2066e\u2067f\u2068g\u2069h\u200Ei\u200Fj\u061Ck"),
         QStringLiteral("abcdefghijk")},
        {"right-to-left letters stay", QStringLiteral("שלום"), QStringLiteral("שלום")},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plainLine(c.text), c.line);
    }
}

TEST(VisitorText, ALongTextIsCutWithAnEllipsisAndNeverHalfASurrogatePair)
{
    const QString longText(10000, QLatin1Char('x'));
    const QString line = plainLine(longText);
    EXPECT_EQ(line.size(), kMaxLineChars + 1);
    EXPECT_EQ(line.at(line.size() - 1), kEllipsis);
    EXPECT_EQ(plainLine(QString(kMaxLineChars, QLatin1Char('x'))), QString(kMaxLineChars, QLatin1Char('x')));

    // A pair that would be split at the cut is left out whole.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString pairs = QString(3, QLatin1Char('a')) + emoji + emoji;
    const QString cut = plainLine(pairs, 4);
    EXPECT_EQ(cut, QStringLiteral("aaa") + kEllipsis);
    EXPECT_EQ(plainLine(pairs, 5), QStringLiteral("aaa") + emoji + kEllipsis);
}

TEST(VisitorText, ToolTipsShowHostileTextsAsWritten)
{
    const QString texts[] = {
        QStringLiteral("<b>x</b><script>alert(1)</script>"),
        QStringLiteral("<img src=x onerror=alert(1)>"),
        QStringLiteral("中文<b>粗</b>"),
        QStringLiteral("&lt;amp&gt; & \"quotes\" 'single'"),
        QStringLiteral("line\nbreak<i>i</i>"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString tip = toolTip(text);
        EXPECT_EQ(shownToolTip(tip).remove(QLatin1Char('\n')), plainLine(text).remove(QLatin1Char('\n')));
    }
    EXPECT_TRUE(toolTip(QString()).isEmpty());

    const QString tip = shownToolTip(toolTip(QString(10000, QLatin1Char('y'))));
    EXPECT_LE(tip.size(), kMaxToolTipChars + 1 + kMaxToolTipChars / 30);
    EXPECT_TRUE(tip.endsWith(kEllipsis));
}

TEST(VisitorText, NoHostileTextLeavesABreakOrADirectionControlInItsLine)
{
    QImage image(300, 20, QImage::Format_ARGB32);
    QPainter painter(&image);
    for (const vztest::SHostileText& hostile : vztest::hostileTexts()) {
        SCOPED_TRACE(hostile.what);
        const QString line = plainLine(QString::fromStdString(hostile.text));
        EXPECT_LE(line.size(), kMaxLineChars + 1);
        for (const QChar c : line) {
            EXPECT_GE(c.unicode(), 0x20);
            EXPECT_NE(c.direction(), QChar::DirRLO);
            EXPECT_NE(c.direction(), QChar::DirRLE);
            EXPECT_NE(c.direction(), QChar::DirRLI);
            EXPECT_NE(c.category(), QChar::Separator_Line);
            EXPECT_NE(c.category(), QChar::Separator_Paragraph);
        }
        drawText(&painter, image.rect(), QString::fromStdString(hostile.text));
    }
}

TEST(VisitorText, DrawnTextIsElidedOnOneLineLeftToRight)
{
    QImage image(200, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QFontMetrics metrics = painter.fontMetrics();

    const QString shown = elided(metrics, QString(10000, QLatin1Char('w')), 100);
    EXPECT_LE(metrics.horizontalAdvance(shown), 100);
    EXPECT_TRUE(shown.endsWith(kEllipsis));
    EXPECT_FALSE(elided(metrics, QStringLiteral("a\nb"), 100).contains(QLatin1Char('\n')));

    // Mnemonic markers are text: "&&" is not folded into one "&".
    EXPECT_EQ(elided(metrics, QStringLiteral("A&&B"), 200), QStringLiteral("A&&B"));

    drawText(&painter, QRect(0, 0, 200, 20), QStringLiteral("abc\u202Edef\nghi"));
    painter.end();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
    }
    EXPECT_GT(inked, 0);
}

} // namespace
