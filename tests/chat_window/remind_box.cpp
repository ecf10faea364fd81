// The message-remind box: the one-line summary of a chat line, the kinds'
// icons, the hiding countdown on the manual clock and the mouse, the corner
// by the tray, and the clerk's clicks reaching the handler, never after the
// core has closed the box.
#include "VZChatMessageFormat.h"
#include "VZLabel.h"
#include "VZMessageRemindWidget.h"
#include "VZMessageWindow.h"
#include "VZPopupPlacement.h"
#include "VZScriptText.h"
#include "VZSkinObject.h"
#include "VZSystemButton.h"
#include "VZTitleBar.h"
#include "VZUIUtility.h"
#include "direction_order.h"
#include "vztest_hostile_visitors.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct SRemindItem
{
    int position;
    bool emotion;
};

// A chat-message document of the text with pictures and emoticons at the
// given placeholder positions.
std::string remindChatXml(const QString& text, const std::vector<SRemindItem>& items)
{
    CVZChatMessageFormat format;
    for (const SRemindItem& entry : items) {
        SVZChatImageItem item;
        item.setPosition(entry.position);
        item.setIsEmotion(entry.emotion);
        item.setContent(entry.emotion ? QStringLiteral("e01") : QStringLiteral("12_1700000000.png"));
        format.addItem(item);
    }
    return format.toXmlText(text, SVZChatFont());
}

// The core's side: records the calls, and closes the box on open and ignore
// as the core does. Owned by the box; what it saw outlives it.
struct SRemindCalls
{
    std::vector<std::string> calls;
    int handlersDeleted = 0;
};

class CRemindRecordingHandler : public IVZMessageRemindBoxHandler
{
public:
    explicit CRemindRecordingHandler(SRemindCalls& calls, bool closeBox)
        : m_calls(calls), m_closeBox(closeBox)
    {
    }
    ~CRemindRecordingHandler() override { ++m_calls.handlersDeleted; }

    int openChat(TVZVisitorRefer visitor) override { return record("openChat", visitor); }
    int ignore(TVZVisitorRefer visitor) override { return record("ignore", visitor); }
    int closed() override
    {
        m_calls.calls.push_back("closed");
        return 0;
    }

private:
    int record(const char* what, const TVZVisitorRefer& visitor)
    {
        m_calls.calls.push_back(std::string(what) + " " + std::to_string(visitor->key().id));
        if (m_closeBox)
            dialog()->getUIControl()->closeControl();
        return 0;
    }

    SRemindCalls& m_calls;
    bool m_closeBox;
};

TVZVisitorRefer remindVisitor(int id)
{
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, id);
    visitor->setName("visitor " + std::to_string(id));
    return visitor;
}

class RemindBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_clock = std::make_unique<vzplat::ManualTimerClock>();
        m_box = new CVZMessageRemindWidget;
    }
    void TearDown() override
    {
        delete m_box.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_clock.reset();
    }

    void attachHandler(bool closeBox = true)
    {
        auto* handler = new CRemindRecordingHandler(m_calls, closeBox);
        handler->setDialog(m_box);
        m_box->setHandler(handler);
    }
    // The core's reminder: fill, then show.
    void remind(int visitorId, int kind, const std::string& text)
    {
        m_box->setMessage(TVZContactRefer(remindVisitor(visitorId)), kind, text);
        m_box->showControl();
    }
    void mouseOver(bool enter)
    {
        QEvent event(enter ? QEvent::Enter : QEvent::Leave);
        QApplication::sendEvent(m_box, &event);
    }
    QString shownText() const
    {
        QTextDocument document;
        document.setHtml(m_box->textLabel()->text());
        return document.toPlainText();
    }

    std::unique_ptr<vzplat::ManualTimerClock> m_clock;
    QPointer<CVZMessageRemindWidget> m_box;
    SRemindCalls m_calls;
};

TEST(RemindSummary, PicturesAndEmoticonsBecomeWordsAndLineBreaksGo)
{
    struct Case
    {
        const char* what;
        QString text;
        std::vector<SRemindItem> items;
        QString expected;
    };
    const Case cases[] = {
        {"each placeholder replaced once, whatever the words before it",
         QStringLiteral("ab c "),
         {{2, false}, {4, true}},
         QStringLiteral("ab[图片]c[表情]")},
        {"items out of order are taken by position",
         QStringLiteral(" x "),
         {{2, true}, {0, false}},
         QStringLiteral("[图片]x[表情]")},
        {"three in a row",
         QStringLiteral("   "),
         {{0, true}, {1, true}, {2, false}},
         QStringLiteral("[表情][表情][图片]")},
        {"two lines become one without separator",
         QStringLiteral("first\r\nsecond\nthird"),
         {},
         QStringLiteral("firstsecondthird")},
        {"a placeholder after a line break",
         QStringLiteral("hi\r\n ok"),
         {{3, true}},
         QStringLiteral("hi[表情]ok")},
        {"markup in the text stays text",
         QStringLiteral("<b>x</b> & <img src=y>"),
         {},
         QStringLiteral("<b>x</b> & <img src=y>")},
        {"an item beyond the text changes nothing",
         QStringLiteral("ab"),
         {{2, false}, {900000, true}},
         QStringLiteral("ab")},
        {"a negative position changes nothing", QStringLiteral("ab"), {{-1, false}}, QStringLiteral("ab")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString xml = QString::fromStdString(remindChatXml(c.text, c.items));
        EXPECT_EQ(CVZMessageRemindWidget::flattenChatText(xml), c.expected);
    }
}

TEST(RemindSummary, AnythingButChatXmlGivesWhatTheReaderReturns)
{
    EXPECT_TRUE(CVZMessageRemindWidget::flattenChatText(QStringLiteral("not xml at all")).isEmpty());
    EXPECT_TRUE(CVZMessageRemindWidget::flattenChatText(QString()).isEmpty());
    EXPECT_TRUE(CVZMessageRemindWidget::flattenChatText(QStringLiteral("<m t=\"cut short")).isEmpty());
}

TEST_F(RemindBox, EachKindShowsItsIconAndAnUnderlinedSummary)
{
    struct Case
    {
        const char* what;
        int kind;
        std::string text;
        const char* picture;
        QString shown;
    };
    const Case cases[] = {
        {"a chat message is flattened", CVZMessageRemindWidget::kRemindMessage,
         remindChatXml(QStringLiteral("hi \r\nthere"), {{2, true}}), ":/Skins/receive_message.png",
         QStringLiteral("hi[表情]there")},
        {"a dialogue request", CVZMessageRemindWidget::kRemindDialogue, "访客请求对话",
         ":/Skins/receive_activevisitor.png", QStringLiteral("访客请求对话")},
        {"a file offer is not read as XML", CVZMessageRemindWidget::kRemindFile, "<m t=\"a.txt\"/>",
         ":/Skins/receive_file.png", QStringLiteral("<m t=\"a.txt\"/>")},
        {"a transfer", CVZMessageRemindWidget::kRemindTransfer, "转接给您",
         ":/Skins/receive_transfervisitor.png", QStringLiteral("转接给您")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        remind(7, c.kind, c.text);
        EXPECT_EQ(m_box->kind(), c.kind);
        EXPECT_EQ(shownText(), c.shown);
        EXPECT_TRUE(m_box->textLabel()->text().startsWith(QStringLiteral("<u>")));
        EXPECT_TRUE(m_box->textLabel()->text().endsWith(QStringLiteral("</u>")));
        const QPixmap icon = m_box->iconLabel()->pixmap(Qt::ReturnByValue);
        EXPECT_FALSE(icon.isNull());
        EXPECT_EQ(icon.toImage(), QPixmap(QString::fromLatin1(c.picture)).toImage());
        EXPECT_EQ(m_box->iconLabel()->size(), QSize(14, 14));
    }

    // The kinds are told apart by their pictures, drawn for twice the scale as well.
    std::vector<QImage> pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        const QImage picture(QString::fromLatin1(c.picture));
        for (const QImage& other : pictures)
            EXPECT_NE(picture, other);
        pictures.push_back(picture);
        QString twice = QString::fromLatin1(c.picture);
        twice.replace(QStringLiteral(".png"), QStringLiteral("@2x.png"));
        EXPECT_EQ(QImage(twice).size(), picture.size() * 2);
    }

    // A kind the box does not know: no picture and no text.
    remind(7, 9, "what is this");
    EXPECT_TRUE(m_box->iconLabel()->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_TRUE(m_box->textLabel()->text().isEmpty());
    EXPECT_TRUE(m_box->isVisible());
}

// The title bar is bare (the close button alone), and the kind's icon
// stands clear of it, beside the summary's first line.
TEST_F(RemindBox, TheTitleBarIsBareAndTheMessageRowKeepsClearOfIt)
{
    remind(7, CVZMessageRemindWidget::kRemindMessage, "您好");
    if (const QLabel* title = m_box->titleBar()->titleLabel()) {
        EXPECT_TRUE(title->text().isEmpty());
    }
    if (const QLabel* icon = m_box->titleBar()->iconLabel()) {
        EXPECT_TRUE(icon->pixmap(Qt::ReturnByValue).isNull());
    }

    m_box->layout()->activate();
    const QRect bar = m_box->titleBar()->geometry();
    const QRect icon = m_box->iconLabel()->geometry();
    const QRect text = m_box->textLabel()->geometry();
    EXPECT_GE(icon.top(), bar.bottom() + 8) << "not against the title bar";
    EXPECT_GE(icon.left(), 10);
    EXPECT_GE(text.left(), icon.right() + 4);
    EXPECT_GE(text.width(), CVZMessageRemindWidget::kSummaryWidth) << "the one-line summary fits";
    EXPECT_LE(qAbs(icon.center().y() - (text.top() + m_box->textLabel()->fontMetrics().height() / 2)), 2)
        << "beside the first line";
}

TEST_F(RemindBox, ASummaryTakesTwoLinesAndALongerOneEndsWithAnEllipsisWithin180Pixels)
{
    // A file offer's summary with its file name: whole on two lines.
    const QString offer = QStringLiteral("访客张先生发起文件\"报价单 2026.xlsx\"");
    remind(7, CVZMessageRemindWidget::kRemindFile, offer.toStdString());
    QString shown = shownText();
    QStringList lines = shown.split(QRegularExpression(QStringLiteral("[\n\u2028]")));
    EXPECT_EQ(lines.size(), 2) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(lines.join(QString()).contains(QStringLiteral("报价单 2026.xlsx"))) << "the file name shows";
    EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')), QString(offer).remove(QLatin1Char(' ')));

    const QString longText = QString(40, QChar(0x8BBF)) + QStringLiteral(" and then some more words to cut");
    remind(7, CVZMessageRemindWidget::kRemindDialogue, longText.toStdString());
    shown = shownText();
    lines = shown.split(QRegularExpression(QStringLiteral("[\n\u2028]")));
    ASSERT_EQ(lines.size(), 2) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(longText.startsWith(lines[0]));
    for (const QString& line : lines)
        EXPECT_LE(QFontMetrics(m_box->textLabel()->font()).horizontalAdvance(line),
                  CVZMessageRemindWidget::kSummaryWidth);
    EXPECT_TRUE(m_box->textLabel()->text().startsWith(QStringLiteral("<u>")));

    // Both lines stand clear of the links' band at the bottom (the frame
    // picture's lower 32 pixels) and of the title bar.
    m_box->layout()->activate();
    const QRect text = m_box->textLabel()->geometry();
    EXPECT_LE(text.bottom() + 1, CVZMessageRemindWidget::kHeight - 32) << text.top() << ".." << text.bottom();
    EXPECT_GE(text.top(), m_box->titleBar()->geometry().bottom());
}

TEST(RemindSummary, ALongTextIsElidedAsIfWholeWithoutShapingAllOfIt)
{
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    const int width = CVZMessageRemindWidget::kSummaryWidth;
    // The two lines of the whole text: the first as broken, the rest elided.
    const auto whole = [&](const QString& text) {
        if (metrics.horizontalAdvance(text) <= width)
            return text;
        const int first = firstLineLength(metrics, text, width);
        const auto [head, rest] = splitLineAt(text, first);
        return head + QLatin1Char('\n') + metrics.elidedText(rest, Qt::ElideRight, width);
    };
    const QString line = QStringLiteral("这是一段很长的留言，Line with words; ");
    struct Case
    {
        const char* what;
        QString text;
    };
    const Case cases[] = {
        {"short", QStringLiteral("你好")},
        {"a line of 60 KB", line.repeated(60 * 1024 / line.toUtf8().size())},
        {"an astral character at the cut",
         QString(8 * width - 1, QLatin1Char('a')) + QStringLiteral("\U0001F600 tail")},
        {"zero-width characters first",
         QString(6 * width, QChar(0x200B)) + QStringLiteral("then the words that show") + line.repeated(50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CVZMessageRemindWidget::elidedSummary(metrics, c.text, width), whole(c.text));
    }
}

TEST_F(RemindBox, DirectionControlsInTheTextReorderNothing)
{
    // An override would show "xog exe.pdf".
    remind(7, CVZMessageRemindWidget::kRemindMessage,
           remindChatXml(QString::fromUtf16(u"x\u202Efdp.exe \u2067go\u2069"), {}));
    EXPECT_EQ(shownText(), QStringLiteral("xfdp.exe go"));
    remind(7, CVZMessageRemindWidget::kRemindFile,
           "ab\xE2\x80\xAE"
           "cdef");
    EXPECT_EQ(shownText(), QStringLiteral("abcdef"));
}

// The core isolates a name in the texts it composes ("访客%1请求对话!"): the
// isolates stay in the summary, and as the label lays it out the words
// around a right-to-left name keep their order.
TEST_F(RemindBox, ARightToLeftNameInTheSummaryKeepsTheWordsAroundItInOrder)
{
    for (const char* name : {"العربية 7", "שלום 12", "محمد"}) {
        SCOPED_TRACE(name);
        const QString shownName = QString::fromUtf8(name);
        remind(7, CVZMessageRemindWidget::kRemindDialogue,
               "访客" + isolatedText(std::string(name)) + "请求对话!");
        EXPECT_EQ(shownText(), QStringLiteral("访客") + QChar(0x2068) + shownName + QChar(0x2069) +
                                   QStringLiteral("请求对话!"));
        EXPECT_EQ(
            vztest::outOfOrder(vztest::laidOutGlyphs(m_box->textLabel()->text(), m_box->textLabel()->font()),
                               {shownName})
                .toStdString(),
            "");
    }
    // A visitor's own isolate left open goes.
    remind(7, CVZMessageRemindWidget::kRemindMessage, remindChatXml(QString::fromUtf16(u"a\u2068b"), {}));
    EXPECT_EQ(shownText(), QStringLiteral("ab"));
}

// Where each character of a rich text is drawn: its line of the laid-out
// text and its two edges on that line.
struct SPlacedChar
{
    QChar c;
    int line;
    double left;
    double right;
};

std::vector<SPlacedChar> placedChars(const QString& richText, const QFont& font)
{
    QTextDocument document;
    document.setDefaultFont(font);
    document.setHtml(richText);
    document.setTextWidth(-1);
    (void)document.size(); // lays it out
    std::vector<SPlacedChar> placed;
    int shownLine = 0;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int l = 0; layout != nullptr && l < layout->lineCount(); ++l, ++shownLine) {
            const QTextLine line = layout->lineAt(l);
            for (int i = line.textStart(); i < line.textStart() + line.textLength(); ++i) {
                int leading = i;
                int trailing = i;
                const double a = line.cursorToX(&leading, QTextLine::Leading);
                const double b = line.cursorToX(&trailing, QTextLine::Trailing);
                // The box's own break (<br/>) is no character of the words.
                if (block.text().at(i) != QChar::LineSeparator)
                    placed.push_back({block.text().at(i), shownLine, std::min(a, b), std::max(a, b)});
            }
        }
    }
    return placed;
}

// "" when every visible character of the words before is drawn before every
// one of the isolated name after them, and every one of the words after the
// name (none: not checked) after it: on an earlier line, or further left on
// the same one.
QString wordsAroundOutOfOrder(const std::vector<SPlacedChar>& placed, const QString& before,
                              const QString& after)
{
    QString text;
    for (const SPlacedChar& p : placed)
        text += p.c;
    const int beforeAt = text.indexOf(before);
    const int nameStart = beforeAt < 0 ? -1 : text.indexOf(QChar(0x2068), beforeAt + before.size());
    if (nameStart < 0)
        return QStringLiteral("no isolated name after the words before it in ") + text;
    // An elided name runs to the end.
    int nameEnd = text.indexOf(QChar(0x2069), nameStart + 1);
    if (nameEnd < 0)
        nameEnd = text.size();
    const auto visible = [&](int i) { return placed[size_t(i)].right - placed[size_t(i)].left > 0.5; };
    const auto drawnBefore = [&](int a, int b) {
        const SPlacedChar& x = placed[size_t(a)];
        const SPlacedChar& y = placed[size_t(b)];
        return x.line < y.line || (x.line == y.line && x.right <= y.left + 1.0);
    };
    const int afterAt = after.isEmpty() ? nameEnd : text.indexOf(after, nameEnd);
    if (afterAt < 0)
        return QStringLiteral("the words around the name are not in ") + text;
    for (int n = nameStart + 1; n < nameEnd; ++n) {
        if (!visible(n))
            continue;
        for (int w = beforeAt; w < beforeAt + before.size(); ++w) {
            if (visible(w) && !drawnBefore(w, n))
                return QStringLiteral("\"%1\" is drawn after \"%2\" in %3").arg(text.at(w), text.at(n), text);
        }
        for (int w = afterAt; w < afterAt + after.size(); ++w) {
            if (visible(w) && !drawnBefore(n, w))
                return QStringLiteral("\"%1\" is drawn before \"%2\" in %3")
                    .arg(text.at(w), text.at(n), text);
        }
    }
    return QString();
}

// A break in a name or a file name ended its isolate and its line: the
// client's words after a right-to-left name showed on its wrong side, and
// a name's second line read as a notice of the client and pushed the end of
// the summary out of the box. Each break shows as a blank, on every kind
// of reminder the core composes with a name.
TEST_F(RemindBox, ABreakInANameOrFileNameShowsAsABlankAndTheWordsAroundKeepTheirPlace)
{
    for (const vztest::SLineBreakingName& c : vztest::lineBreakingNames()) {
        SCOPED_TRACE(c.what);
        const QString name = QString::fromStdString(c.shown);
        const std::string oneLine = isolatedText(c.shown);
        const std::string file = c.name + ".pdf";
        const struct
        {
            int kind;
            std::string text;    // as the core composes it
            std::string oneLine; // the same of the name on one line
            QString shown;       // without isolates
            bool whole;          // short enough to show whole
            QString before;
            QString after;
        } reminders[] = {
            {CVZMessageRemindWidget::kRemindDialogue, "访客" + isolatedText(c.name) + "请求对话!",
             "访客" + oneLine + "请求对话!", QStringLiteral("访客") + name + QStringLiteral("请求对话!"),
             true, QStringLiteral("访客"), QStringLiteral("请求对话!")},
            {CVZMessageRemindWidget::kRemindTransfer, "收到访客" + isolatedText(c.name) + "转入!",
             "收到访客" + oneLine + "转入!", QStringLiteral("收到访客") + name + QStringLiteral("转入!"),
             true, QStringLiteral("访客"), QStringLiteral("转入!")},
            // The file's summary may be elided: the words after it are not
            // checked then.
            {CVZMessageRemindWidget::kRemindFile,
             "访客" + isolatedText(std::string("E")) + "发起文件\"" + isolatedText(file) + "\"传输请求!",
             "访客" + isolatedText(std::string("E")) + "发起文件\"" + isolatedText(c.shown + ".pdf") +
                 "\"传输请求!",
             QString(), false, QStringLiteral("发起文件\""), QString()},
        };
        for (const auto& r : reminders) {
            SCOPED_TRACE(r.kind);
            remind(7, r.kind, r.text);
            const QString shown = shownText();
            // The summary of the name on one line, broken (and elided) by
            // the box alone: two lines at most.
            const QString expected = CVZMessageRemindWidget::elidedSummary(
                QFontMetrics(m_box->textLabel()->font()), QString::fromStdString(r.oneLine),
                CVZMessageRemindWidget::kSummaryWidth);
            // Rich text shows a run of blanks as one.
            const QRegularExpression blanks(QStringLiteral(" +"));
            EXPECT_EQ(QString(shown).replace(blanks, QStringLiteral(" ")),
                      QString(expected).replace(blanks, QStringLiteral(" ")))
                << shown.toStdString();
            EXPECT_LE(shown.split(QRegularExpression(QStringLiteral("[\n\u2028\u2029]"))).size(), 2)
                << shown.toStdString();
            if (r.whole) {
                QString joined = shown;
                joined.remove(QLatin1Char('\n')).remove(QChar(0x2068)).remove(QChar(0x2069));
                EXPECT_EQ(joined.remove(QLatin1Char(' ')), QString(r.shown).remove(QLatin1Char(' ')))
                    << shown.toStdString();
            }
            EXPECT_EQ(
                wordsAroundOutOfOrder(placedChars(m_box->textLabel()->text(), m_box->textLabel()->font()),
                                      r.before, r.after)
                    .toStdString(),
                "");
        }
    }
    // A visitor's chat line keeps no break of another kind either.
    remind(7, CVZMessageRemindWidget::kRemindMessage,
           remindChatXml(QString::fromUtf16(u"one\u2028two\u2029three\u0085four"), {}));
    EXPECT_EQ(shownText(), QStringLiteral("one two three four"));
}

TEST_F(RemindBox, HostileTextsShowAsText)
{
    for (const vztest::SHostileText& hostile : vztest::hostileTexts()) {
        SCOPED_TRACE(hostile.what);
        remind(7, CVZMessageRemindWidget::kRemindTransfer, hostile.text);
        const QString shown = shownText();
        EXPECT_FALSE(shown.contains(QChar::ObjectReplacementCharacter)) << "no picture from a visitor's text";
        QTextDocument document;
        document.setHtml(m_box->textLabel()->text());
        EXPECT_EQ(document.toHtml().count(QStringLiteral("<img")), 0);
        EXPECT_EQ(document.toHtml().count(QStringLiteral("font-weight:600")), 0);
    }
    remind(7, CVZMessageRemindWidget::kRemindTransfer, "<b>x</b>");
    EXPECT_EQ(shownText(), QStringLiteral("<b>x</b>"));
    // Markup inside a visitor's chat line is text as well.
    remind(7, CVZMessageRemindWidget::kRemindMessage, remindChatXml(QStringLiteral("<i>y</i> &amp;"), {}));
    EXPECT_EQ(shownText(), QStringLiteral("<i>y</i> &amp;"));
}

TEST_F(RemindBox, FifteenSecondsWithoutTheMouseHideTheBoxAndTheCoreKeepsIt)
{
    attachHandler();
    remind(7, CVZMessageRemindWidget::kRemindMessage, remindChatXml(QStringLiteral("one"), {}));
    EXPECT_TRUE(m_box->isVisible());
    m_clock->advance(10000);
    // A second reminder within the 15 s: the box shows it alone and counts anew.
    remind(8, CVZMessageRemindWidget::kRemindMessage, remindChatXml(QStringLiteral("two"), {}));
    EXPECT_EQ(shownText(), QStringLiteral("two"));
    EXPECT_EQ(m_box->visitor()->key().id, 8);
    m_clock->advance(14999);
    EXPECT_TRUE(m_box->isVisible()) << "the first reminder's countdown does not end the second";
    m_clock->advance(1);
    EXPECT_FALSE(m_box->isVisible());
    EXPECT_FALSE(m_box->timerActive());
    EXPECT_TRUE(m_calls.calls.empty()) << "a timeout is not the clerk's choice";

    // The kept box comes back with the next reminder.
    remind(9, CVZMessageRemindWidget::kRemindFile, "x.zip");
    EXPECT_TRUE(m_box->isVisible());
    EXPECT_EQ(m_box->timerInterval(), CVZMessageRemindWidget::kShowPeriodMs);
}

TEST_F(RemindBox, TheMouseOverTheBoxHoldsItAndLeavingGivesThreeSeconds)
{
    remind(7, CVZMessageRemindWidget::kRemindDialogue, "please");
    m_clock->advance(5000);
    mouseOver(true);
    EXPECT_FALSE(m_box->timerActive());
    m_clock->advance(60000);
    EXPECT_TRUE(m_box->isVisible());
    mouseOver(false);
    EXPECT_TRUE(m_box->timerActive());
    EXPECT_EQ(m_box->timerInterval(), CVZMessageRemindWidget::kAfterLeavePeriodMs);
    m_clock->advance(2999);
    EXPECT_TRUE(m_box->isVisible());
    m_clock->advance(1);
    EXPECT_FALSE(m_box->isVisible());

    // Leaving a hidden box starts nothing.
    mouseOver(false);
    EXPECT_FALSE(m_box->timerActive());
}

TEST_F(RemindBox, TheBoxOpensInTheTraysCornerAtEveryShow)
{
    const QPoint corner =
        vzpopup::trayCornerPosition(QSize(CVZMessageRemindWidget::kWidth, CVZMessageRemindWidget::kHeight));
    remind(7, CVZMessageRemindWidget::kRemindDialogue, "please");
    EXPECT_EQ(m_box->size(), QSize(220, 110));
    EXPECT_EQ(m_box->pos(), corner);
    EXPECT_TRUE(m_box->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(m_box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(m_box->testAttribute(Qt::WA_ShowWithoutActivating));

    // Dragged away by its title bar, it returns with the next reminder.
    m_box->moveWindow(-40, -30);
    EXPECT_EQ(m_box->pos(), corner - QPoint(40, 30));
    remind(7, CVZMessageRemindWidget::kRemindDialogue, "again");
    EXPECT_EQ(m_box->pos(), corner);

    // At the screen's origin a drag does not move it.
    m_box->move(0, 0);
    m_box->moveWindow(25, 25);
    EXPECT_EQ(m_box->pos(), QPoint(0, 0));
}

TEST_F(RemindBox, TheSummaryAndTheLinksReachTheHandlerWithTheVisitor)
{
    struct Case
    {
        const char* what;
        QWidget* (*target)(CVZMessageRemindWidget*);
        const char* call;
    };
    const Case cases[] = {
        {"the summary", [](CVZMessageRemindWidget* box) -> QWidget* { return box->textLabel(); },
         "openChat 41"},
        {"立即查看", [](CVZMessageRemindWidget* box) -> QWidget* { return box->openLink(); }, "openChat 41"},
        {"忽略", [](CVZMessageRemindWidget* box) -> QWidget* { return box->ignoreLink(); }, "ignore 41"},
        {"the close button",
         [](CVZMessageRemindWidget* box) -> QWidget* { return box->titleBar()->closeButton(); }, "ignore 41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delete m_box.data();
        m_calls = SRemindCalls();
        m_box = new CVZMessageRemindWidget;
        attachHandler();
        remind(41, CVZMessageRemindWidget::kRemindMessage, remindChatXml(QStringLiteral("hello"), {}));
        QTest::mouseClick(c.target(m_box), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        EXPECT_EQ(m_calls.calls, std::vector<std::string>{c.call});
        // The core closed the box from inside the click; it goes with the loop.
        ASSERT_FALSE(m_box.isNull());
        EXPECT_FALSE(m_box->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(m_box.isNull()) << "a closed box is freed";
        EXPECT_EQ(m_calls.handlersDeleted, 1);
    }
}

TEST_F(RemindBox, AClosedBoxCallsNoMoreAndStaysHidden)
{
    attachHandler(false);
    remind(41, CVZMessageRemindWidget::kRemindMessage, remindChatXml(QStringLiteral("hello"), {}));
    EXPECT_EQ(m_box->closeControl(), 0);
    EXPECT_FALSE(m_box->isVisible());
    // Clicks and a late reminder between the close and the deletion.
    m_box->onOpenChatWindow();
    m_box->onCancelWindow();
    m_box->showControl();
    EXPECT_FALSE(m_box->isVisible());
    m_clock->advance(20000);
    EXPECT_TRUE(m_calls.calls.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_box.isNull());
}

TEST_F(RemindBox, OnlyAVisitorReplacesTheStoredVisitorAndNoHandlerMeansNoCall)
{
    remind(41, CVZMessageRemindWidget::kRemindMessage, remindChatXml(QStringLiteral("hello"), {}));
    TVZClerkRefer clerk;
    clerk->setKey(CVZContact::KindClerk, 5);
    m_box->setMessage(TVZContactRefer(clerk), CVZMessageRemindWidget::kRemindTransfer, "from a clerk");
    EXPECT_EQ(m_box->visitor()->key().id, 41);

    // Without a handler the clicks do nothing and the box stays.
    QTest::mouseClick(m_box->openLink(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mouseClick(m_box->ignoreLink(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_TRUE(m_box->isVisible());

    // The box keeps its own reference: the visitor's record outlives the
    // core's copies, so an open after the visitor left names it still.
    attachHandler(false);
    m_box->onOpenChatWindow();
    EXPECT_EQ(m_calls.calls, std::vector<std::string>{"openChat 41"});
}

TEST(RemindRegistry, TheCreatorMakesARemindBox)
{
    std::unique_ptr<vzuibase::CVZDialogBase> made(createMessageRemindBox());
    auto* box = dynamic_cast<CVZMessageRemindBoxBase*>(made.get());
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->getUIControl(), nullptr);
    EXPECT_NE(dynamic_cast<CVZMessageRemindWidget*>(made.get()), nullptr);
}

} // namespace
