// Visitor texts as the main window shows them: one line, no reordering by
// bidirectional controls, cut before measuring, and tool tips that show the
// text as written.
#include "VZVisitorText.h"
#include "store_fixture.h"
#include "text_recorder.h"
#include "vztest_hostile_visitors.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextOption>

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

TEST(VisitorText, AnAddressShowsItsEscapesDecodedOnlyWhereTheySpellUtf8)
{
    struct Case
    {
        const char* what;
        QString url;
        QString shown;
    };
    const Case cases[] = {
        {"no escapes", QStringLiteral("https://news.example.com/a?b=1"),
         QStringLiteral("https://news.example.com/a?b=1")},
        {"a search word", QStringLiteral("https://s.example.com/s?wd=%E5%87%80%E6%B0%B4%E5%99%A8"),
         QStringLiteral("https://s.example.com/s?wd=净水器")},
        {"lower-case digits and a blank", QStringLiteral("q=%e5%87%80%20x"), QStringLiteral("q=净 x")},
        {"escapes of another encoding stay", QStringLiteral("wd=%BE%BB%CB%AE"),
         QStringLiteral("wd=%BE%BB%CB%AE")},
        {"an overlong encoding stays", QStringLiteral("a%C0%AFb"), QStringLiteral("a%C0%AFb")},
        {"a cut sequence stays", QStringLiteral("wd=%E5%87"), QStringLiteral("wd=%E5%87")},
        {"invalid escapes stay as written", QStringLiteral("100% %zz %4 %"), QStringLiteral("100% %zz %4 %")},
        {"valid beside invalid", QStringLiteral("a%20b%zz%"), QStringLiteral("a b%zz%")},
        {"decoded once only", QStringLiteral("%2541"), QStringLiteral("%41")},
        {"decoded breaks and controls become blanks", QStringLiteral("a%0Ab%0D%0Ac%00d%09e"),
         QStringLiteral("a b  c d e")},
        {"decoded direction controls go", QStringLiteral("abc%E2%80%AEfed%E2%81%A7"),
         QStringLiteral("abcfed")},
        {"decoded markup is text for the caller to escape", QStringLiteral("%3Cb%3Ex%3C/b%3E"),
         QStringLiteral("<b>x</b>")},
        {"a raw direction control goes too", QStringLiteral("x\u202Ey%20z"), QStringLiteral("xy z")},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readableUrl(c.url), c.shown);
        EXPECT_EQ(readableUrl(c.url.toStdString()), c.shown);
    }
    // A long address is cut after decoding, as any line.
    const QString longUrl = QStringLiteral("https://x/?q=") + QString(3000, QLatin1Char('%'));
    EXPECT_EQ(readableUrl(longUrl).size(), kMaxLineChars + 1);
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

// The tool tip of a name with the client's words after it (the tray's): a
// break in the name shows as a blank, inside the name's isolate, and the
// words stay on the name's line.
TEST(VisitorText, ANameInAToolTipKeepsToItsLineBeforeTheClientsWords)
{
    const QString state = QStringLiteral("(在线)");
    for (const vztest::SLineBreakingName& c : vztest::lineBreakingNames()) {
        SCOPED_TRACE(c.what);
        const QString tip = toolTip(QString::fromStdString(c.name), state);
        EXPECT_EQ(shownToolTip(tip), QChar(0x2068) + QString::fromStdString(c.shown) + QChar(0x2069) + state);
        // The file name of an offer as a tip of its own.
        EXPECT_EQ(shownToolTip(toolTip(QString::fromStdString(c.name + ".pdf"))),
                  QString::fromStdString(c.shown + ".pdf"));
    }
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

// drawText measures and cuts a line from one layout, and a cache keeps it;
// what it draws must be what the painter draws of QFontMetrics::elidedText,
// pixel for pixel and text for text: fitting, cut and overflowing lines,
// every alignment, Chinese and Latin, a joining script and right-to-left
// letters.
TEST(VisitorText, DrawsWhatThePainterDrawsOfTheElidedLine)
{
    const QStringList texts = {
        QStringLiteral("访客100001"),
        QStringLiteral("00:34:08"),
        QStringLiteral("广东省深圳市(10.0.1.17)"),
        QStringLiteral("https://www.example.com/search?q=100995(手表 95)"),
        QStringLiteral("产品页面 123 - 在线商城"),
        QStringLiteral("A rather long visitor name that does not fit"),
        QStringLiteral("W"),
        QStringLiteral("ends with a blank "),
        QStringLiteral("e\u0301e\u0301e\u0301 combining marks e\u0301"),
        QStringLiteral("\u0645\u0631\u062D\u0628\u0627 mixed \u05E9\u05DC\u05D5\u05DD"),
        QStringLiteral("emoji \U0001F600\U0001F600\U0001F600 tail"),
        QStringLiteral("&&mnemonic&x"),
    };
    const Qt::Alignment alignments[] = {
        Qt::AlignCenter,
        Qt::AlignLeft | Qt::AlignVCenter,
        Qt::AlignRight | Qt::AlignTop,
        Qt::AlignHCenter | Qt::AlignBottom,
    };
    CVZLineCache lines;
    const QRect rects[] = {QRect(3, 2, 400, 25), QRect(5, 4, 90, 25), QRect(0, 0, 33, 25),
                           QRect(2, 2, 12, 25), QRect(1, 1, 120, 8)};
    for (const QString& text : texts) {
        for (const Qt::Alignment alignment : alignments) {
            for (const QRect& rect : rects) {
                SCOPED_TRACE(text.toStdString() + " in " + std::to_string(rect.width()) + "x" +
                             std::to_string(rect.height()) + ", alignment " + std::to_string(int(alignment)));
                QImage ours(420, 32, QImage::Format_ARGB32);
                QImage painters(ours.size(), ours.format());
                ours.fill(Qt::white);
                painters.fill(Qt::white);
                vztest::CTextRecorder ourItems(ours.size());
                vztest::CTextRecorder paintersItems(ours.size());
                const auto painterWay = [&](QPainter& painter) {
                    QTextOption option(alignment);
                    option.setWrapMode(QTextOption::NoWrap);
                    option.setTextDirection(Qt::LeftToRight);
                    painter.drawText(QRectF(rect),
                                     painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width() - 1),
                                     option);
                };
                {
                    QPainter painter(&ours);
                    drawText(&painter, rect, text, alignment);
                }
                {
                    QPainter painter(&painters);
                    painterWay(painter);
                }
                {
                    QPainter painter(&ourItems);
                    drawText(&painter, rect, text, alignment);
                }
                {
                    QPainter painter(&paintersItems);
                    painterWay(painter);
                }
                EXPECT_EQ(ourItems.joined(), paintersItems.joined());
                ASSERT_EQ(ourItems.items().size(), paintersItems.items().size());
                for (size_t i = 0; i < ourItems.items().size(); ++i) {
                    EXPECT_EQ(ourItems.items()[i].at, paintersItems.items()[i].at);
                    EXPECT_EQ(ourItems.items()[i].width, paintersItems.items()[i].width);
                }
                EXPECT_TRUE(ours == painters) << "the pixels differ";
                // Through a cache, laid out the first time, then drawn again.
                for (int pass = 0; pass < 2; ++pass) {
                    QImage cached(ours.size(), ours.format());
                    cached.fill(Qt::white);
                    {
                        QPainter painter(&cached);
                        drawText(&painter, rect, text, alignment, &lines);
                    }
                    EXPECT_TRUE(cached == painters) << "the pixels differ, cached, pass " << pass;
                }
            }
        }
    }
}

// A label drawn through the cache, the first time and again, with one font
// and another: the painter's pixels of the elided label each time.
TEST(VisitorText, CachedLabelsDrawWhatThePainterDraws)
{
    CVZLineCache labels;
    QFont bold;
    bold.setBold(true);
    bold.setPixelSize(15);
    for (const QFont& font : {QFont(), bold}) {
        for (int pass = 0; pass < 2; ++pass) {
            for (const QString& label :
                 {QStringLiteral("邀请"), QStringLiteral("禁止邀请"), QStringLiteral("对话")}) {
                for (const int width : {60, 30, 8}) {
                    SCOPED_TRACE(label.toStdString() + " in " + std::to_string(width) + ", pass " +
                                 std::to_string(pass));
                    const QRect rect(4, 3, width, 18);
                    const QRect inside = rect.adjusted(1, 1, -1, -1);
                    QImage ours(80, 24, QImage::Format_ARGB32);
                    QImage painters(ours.size(), ours.format());
                    ours.fill(Qt::white);
                    painters.fill(Qt::white);
                    {
                        QPainter painter(&ours);
                        painter.setFont(font);
                        labels.drawLabel(&painter, inside, label, Qt::AlignCenter, width - 2);
                    }
                    {
                        QPainter painter(&painters);
                        painter.setFont(font);
                        painter.drawText(inside, int(Qt::AlignCenter | Qt::TextSingleLine),
                                         painter.fontMetrics().elidedText(label, Qt::ElideRight, width - 2,
                                                                          Qt::TextSingleLine));
                    }
                    EXPECT_TRUE(ours == painters) << "the pixels differ";
                }
            }
        }
    }
}

} // namespace
