// The typing preview: its height from the typed text's lines and breaks, and
// the visitor's text drawn as plain text.
#include "VZInputLabel.h"
#include "VZInputtingWordWidget.h"

#include "../main_window/text_recorder.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMovie>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

class TypingPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strip.resize(360, CVZInputtingWordWidget::kMinHeight);
        m_strip.layout()->activate();
        ASSERT_GT(labelWidth(), 100);
    }
    int labelWidth() const { return m_strip.textLabel()->width(); }
    int lineSpacing() const { return QFontMetrics(m_strip.textLabel()->font()).lineSpacing(); }
    // A text whose one line is between `lines` and `lines`+1 label widths.
    QString wideText(int lines) const
    {
        const QFontMetrics metrics(m_strip.textLabel()->font());
        QString text;
        while (metrics.horizontalAdvance(text) < lines * labelWidth())
            text += QStringLiteral("输入");
        return text;
    }

    CVZInputtingWordWidget m_strip;
};

TEST_F(TypingPreview, HeightFollowsTheLinesOfTheText)
{
    struct Case
    {
        const char* what;
        QString text;
        int height;
    };
    const int spacing = lineSpacing();
    const Case cases[] = {
        {"a short line", QStringLiteral("hello"), CVZInputtingWordWidget::kMinHeight},
        {"twice the label's width", wideText(2), CVZInputtingWordWidget::kMinHeight + 2 * spacing},
        {"one marked break", QStringLiteral("a<br/>b"), CVZInputtingWordWidget::kMinHeight + spacing},
        {"one line feed", QStringLiteral("a\nb"), CVZInputtingWordWidget::kMinHeight + spacing},
        {"a break marker in capitals is text", QStringLiteral("a<BR/>b"), CVZInputtingWordWidget::kMinHeight},
        {"six breaks", QStringLiteral("1<br/>2<br/>3<br/>4<br/>5<br/>6<br/>7"),
         CVZInputtingWordWidget::kMaxHeight},
        {"six wide lines", wideText(6), CVZInputtingWordWidget::kMaxHeight},
        // Five lines would be taller than six: the strip stops at its largest height.
        {"five breaks", QStringLiteral("1\n2\n3\n4\n5\n6"),
         qMin(CVZInputtingWordWidget::kMaxHeight, CVZInputtingWordWidget::kMinHeight + 5 * spacing)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_strip.setInputtingWord(c.text);
        EXPECT_EQ(m_strip.height(), c.height);
        EXPECT_EQ(m_strip.textLabel()->height(), c.height);
        EXPECT_EQ(m_strip.inputtingWord(), c.text);
    }
}

TEST_F(TypingPreview, AnEmptyTextEmptiesTheLabelAndKeepsTheStripHeight)
{
    m_strip.setInputtingWord(QStringLiteral("a\nb\nc"));
    const int before = m_strip.height();
    ASSERT_GT(before, CVZInputtingWordWidget::kMinHeight);
    m_strip.setInputtingWord(QString());
    EXPECT_TRUE(m_strip.textLabel()->text().isEmpty());
    EXPECT_EQ(m_strip.textLabel()->height(), CVZInputtingWordWidget::kMinHeight);
    EXPECT_EQ(m_strip.height(), before);
    EXPECT_TRUE(m_strip.inputtingWord().isEmpty());
}

TEST_F(TypingPreview, TheVisitorsTextIsDrawnAsWrittenWithItsBreaksAsLines)
{
    const QString typed = QStringLiteral("<b>bold?</b> &amp;<br/><img src=x onerror=alert(1)>\n%1 \\n");
    m_strip.resize(900, CVZInputtingWordWidget::kMinHeight);
    m_strip.layout()->activate();
    m_strip.setInputtingWord(typed);
    CVZInputLabel* label = m_strip.textLabel();
    EXPECT_EQ(label->textFormat(), Qt::PlainText);

    vztest::CTextRecorder recorder(label->size());
    label->render(&recorder);
    QStringList lines;
    qreal lastY = -1;
    for (const auto& item : recorder.items()) {
        if (lines.isEmpty() || item.at.y() > lastY + 1)
            lines << QString();
        lines.last() += item.text;
        lastY = item.at.y();
    }
    EXPECT_EQ(lines, QStringList({"<b>bold?</b> &amp;", "<img src=x onerror=alert(1)>", "%1 \\n"}));
}

TEST(TypingPreviewPen, OnATwiceDenseScreenThePenHasTwiceThePixelsAtTheSameSize)
{
    EXPECT_EQ(CVZInputtingWordWidget::penMovieFile(1), QStringLiteral(":/Skins/inputting.gif"));
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        CVZInputtingWordWidget strip(nullptr, ratio);
        QMovie* pen = strip.penMovie();
        ASSERT_TRUE(pen->isValid()) << pen->fileName().toStdString();
        EXPECT_EQ(pen->state(), QMovie::Running);
        EXPECT_EQ(pen->currentPixmap().size(), QSize(16, 16) * ratio);
        // What the label draws: the frame at 16 x 16 points either way.
        QLabel* label = strip.penLabel();
        const QPixmap shown =
            label->movie() != nullptr ? label->movie()->currentPixmap() : label->pixmap(Qt::ReturnByValue);
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.size() / shown.devicePixelRatio(), QSize(16, 16));
        EXPECT_EQ(label->sizeHint(), QSize(16, 16));
        pen->jumpToNextFrame();
        const QPixmap next =
            label->movie() != nullptr ? label->movie()->currentPixmap() : label->pixmap(Qt::ReturnByValue);
        EXPECT_NE(next.toImage(), shown.toImage()) << "the label follows the movie";
    }
}

} // namespace
