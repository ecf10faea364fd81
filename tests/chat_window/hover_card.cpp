// The hover card: its header and eleven rows from the visitor record, its
// place beside a point, hiding before it shows another visitor, and its
// countdown on the manual clock.
#include "VZMessageWindow.h"
#include "VZRecords.h"
#include "VZVisitorKinds.h"
#include "VZVisitorMiniWidget.h"
#include "vztest_hostile_visitors.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class HoverCard : public ::testing::Test
{
protected:
    static TVZVisitorRefer hoverVisitor(int id, int identity)
    {
        TVZVisitorRefer visitor;
        visitor->setKey(CVZContact::KindVisitor, id);
        visitor->setIdentity(identity);
        return visitor;
    }
    QString row(int r) const { return card->rowLabel(r)->text(); }
    QString header() const
    {
        QTextDocument document;
        document.setHtml(card->headerLabel()->text());
        return document.toPlainText();
    }
    static void send(QWidget* widget, QEvent::Type type)
    {
        QEvent event(type);
        QCoreApplication::sendEvent(widget, &event);
    }

    vzplat::ManualTimerClock clock;
    std::unique_ptr<CVZVisitorMiniWidget> card = std::make_unique<CVZVisitorMiniWidget>();
};

TEST_F(HoverCard, TheElevenRowsShowTheirCaptionsUntilAVisitorIsSetThenCaptionBlankValue)
{
    EXPECT_EQ(card->size(), QSize(CVZVisitorMiniWidget::kWidth, CVZVisitorMiniWidget::kHeight));
    EXPECT_TRUE(card->headerLabel()->text().isEmpty());
    const QString captions[] = {
        QStringLiteral("访客ID:"),   QStringLiteral("会员名:"),   QStringLiteral("姓名:"),
        QStringLiteral("电话:"),     QStringLiteral("对话次数:"), QStringLiteral("访问次数:"),
        QStringLiteral("拒绝次数:"), QStringLiteral("地域:"),     QStringLiteral("IP地址:"),
        QStringLiteral("来源:"),     QStringLiteral("来源词:"),
    };
    for (int r = 0; r < CVZVisitorMiniWidget::RowCount; ++r)
        EXPECT_EQ(row(r), captions[r]);

    TVZVisitorRefer visitor = hoverVisitor(88123, IdentityReturning);
    visitor->setMemberName("vip_zhang");
    visitor->setName("张先生");
    visitor->setTelephone("021-5555");
    visitor->setChatTimes(2);
    visitor->setVisitTimes(7);
    visitor->setRefuseCount(1);
    visitor->setArea("上海");
    visitor->setVisitorIp("116.228.31.5");
    visitor->setReferrer("http://s.example.com/");
    visitor->setKeyword("净水器");
    visitor->setVisitRecordId(3); // the visit record's keyword count
    card->setVisitor(visitor);
    const QString values[] = {
        QStringLiteral("88123"),
        QStringLiteral("vip_zhang"),
        QStringLiteral("张先生"),
        QStringLiteral("021-5555"),
        QStringLiteral("2"),
        QStringLiteral("7"),
        QStringLiteral("1"),
        QStringLiteral("上海"),
        QStringLiteral("116.228.31.5"),
        QStringLiteral("http://s.example.com/"),
        QStringLiteral("净水器(3)"),
    };
    for (int r = 0; r < CVZVisitorMiniWidget::RowCount; ++r)
        EXPECT_EQ(row(r), captions[r] + QLatin1Char(' ') + values[r]);
    EXPECT_EQ(header(), QStringLiteral("88123(旧访客)"));

    // Empty texts: the caption and one blank; no keyword, no count.
    card->setVisitor(hoverVisitor(88124, IdentityNew));
    EXPECT_EQ(row(CVZVisitorMiniWidget::RowName), QStringLiteral("姓名: "));
    EXPECT_EQ(row(CVZVisitorMiniWidget::RowKeyword), QStringLiteral("来源词: "));
    EXPECT_EQ(row(CVZVisitorMiniWidget::RowVisitTimes), QStringLiteral("访问次数: 0"));
}

TEST_F(HoverCard, TheHeaderNamesTheKindAndAnUnknownKindNeverShowsThePreviousVisitorsId)
{
    const struct
    {
        int identity;
        QString kind;
    } kinds[] = {{IdentityNew, QStringLiteral("新访客")},
                 {IdentityReturning, QStringLiteral("旧访客")},
                 {IdentityPurpose, QStringLiteral("意向访客")},
                 {IdentityVip, QStringLiteral("会员")}};
    for (const auto& k : kinds) {
        card->setVisitor(hoverVisitor(500 + k.identity, k.identity));
        EXPECT_EQ(header(), QStringLiteral("%1(%2)").arg(500 + k.identity).arg(k.kind));
    }
    card->setVisitor(hoverVisitor(777, 0));
    EXPECT_EQ(header(), QStringLiteral("777"));
    EXPECT_EQ(row(CVZVisitorMiniWidget::RowVisitorId), QStringLiteral("访客ID: 777"));
}

TEST_F(HoverCard, TheCardsBottomRightCornerLiesAtThePointUnlessThatLeavesTheScreen)
{
    const int w = CVZVisitorMiniWidget::kWidth;
    const int h = CVZVisitorMiniWidget::kHeight;
    const struct
    {
        const char* what;
        QPoint point;
        QPoint placed;
    } cases[] = {
        {"room on both axes", QPoint(900, 700), QPoint(900 - w, 700 - h)},
        {"near the left edge", QPoint(100, 700), QPoint(100, 700 - h)},
        {"near the top edge", QPoint(900, 100), QPoint(900 - w, 100)},
        {"near the corner", QPoint(w, h), QPoint(w, h)},
        {"one pixel more", QPoint(w + 1, h + 1), QPoint(1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        card->moveNextTo(c.point);
        EXPECT_EQ(card->pos(), c.placed);
    }
}

TEST_F(HoverCard, AnotherVisitorHidesTheCardBeforeItIsFilledTheSameVisitorDoesNot)
{
    TVZVisitorRefer ann = hoverVisitor(601, IdentityNew);
    card->setVisitor(ann);
    card->show();
    card->setVisitor(ann);
    EXPECT_TRUE(card->isVisible());
    card->setVisitor(hoverVisitor(602, IdentityNew));
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(card->visitor()->key().id, 602);

    // A handle without a visitor keeps the one shown.
    card->setVisitor(TVZVisitorRefer());
    EXPECT_EQ(card->visitor()->key().id, 602);
}

TEST_F(HoverCard, TheCountdownHidesTheCardTheMousePausesItAndLeavingGivesHalfASecond)
{
    card->setVisitor(hoverVisitor(601, IdentityNew));
    card->show();
    card->startHideTimer(4000);
    clock.advance(3000);
    send(card.get(), QEvent::Enter);
    EXPECT_EQ(card->countdownMs(), 0);
    clock.advance(60000);
    EXPECT_TRUE(card->isVisible());
    send(card.get(), QEvent::Leave);
    EXPECT_EQ(card->countdownMs(), CVZVisitorMiniWidget::kLeaveHideMs);
    clock.advance(499);
    EXPECT_TRUE(card->isVisible());
    clock.advance(1);
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(card->countdownMs(), 0);
}

TEST_F(HoverCard, IsAFramelessToolWindowOnTopThatTakesNoFocus)
{
    QWidget box;
    auto* owned = new CVZVisitorMiniWidget(&box);
    EXPECT_TRUE(owned->isWindow());
    const Qt::WindowFlags flags = owned->windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(owned->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(owned->focusPolicy(), Qt::NoFocus);
}

TEST_F(HoverCard, EveryLineHasItsFontsFullHeightInsideTheCard)
{
    // "zhang_2026": the underscore and the g's tail lie below the baseline.
    TVZVisitorRefer visitor = hoverVisitor(88123, 2);
    visitor->setMemberName("zhang_2026");
    card->setVisitor(visitor);
    card->show();
    QCoreApplication::processEvents();
    std::vector<QWidget*> lines{card->headerLabel()};
    for (int r = 0; r < CVZVisitorMiniWidget::RowCount; ++r)
        lines.push_back(card->rowLabel(r));
    int previousBottom = -1;
    for (QWidget* line : lines) {
        SCOPED_TRACE(line->objectName().toStdString());
        EXPECT_GE(line->height(), line->fontMetrics().height());
        EXPECT_GT(line->geometry().top(), previousBottom) << "lines never overlap";
        previousBottom = line->geometry().bottom();
    }
    EXPECT_LE(previousBottom, CVZVisitorMiniWidget::kHeight - CVZVisitorMiniWidget::kMargin);
    EXPECT_EQ(card->size(), QSize(CVZVisitorMiniWidget::kWidth, CVZVisitorMiniWidget::kHeight));
    EXPECT_EQ(row(CVZVisitorMiniWidget::RowMemberName), QStringLiteral("会员名: zhang_2026"));

    // The gap gives way to taller lines, never below nothing.
    struct Case
    {
        int lineHeight;
        int spacing;
    };
    for (const Case& c : {Case{10, CVZVisitorMiniWidget::kSpacing}, Case{17, 3}, Case{40, 0}}) {
        SCOPED_TRACE(c.lineHeight);
        EXPECT_EQ(CVZVisitorMiniWidget::rowSpacing(c.lineHeight), c.spacing);
    }
}

TEST_F(HoverCard, TheReferrerReadsDecodedAndHostileEscapesStayText)
{
    struct Case
    {
        const char* what;
        std::string referrer;
        QString shown;
    };
    const Case cases[] = {
        {"a search word", "https://s.cn/?wd=%E5%87%80", QStringLiteral("来源: https://s.cn/?wd=净")},
        {"another encoding as written", "https://s.cn/?wd=%BE%BB",
         QStringLiteral("来源: https://s.cn/?wd=%BE%BB")},
        {"markup and controls", "x%3Cb%3E%0A%E2%80%AEy", QStringLiteral("来源: x<b> y")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TVZVisitorRefer visitor = hoverVisitor(5, 1);
        visitor->setReferrer(c.referrer);
        card->setVisitor(visitor);
        EXPECT_EQ(row(CVZVisitorMiniWidget::RowReferrer), c.shown);
        EXPECT_EQ(card->rowLabel(CVZVisitorMiniWidget::RowReferrer)->textFormat(), Qt::PlainText);
    }
}

TEST_F(HoverCard, HostileVisitorTextsShowAsPlainTextOnOneLineCutToTheCard)
{
    for (const TVZVisitorRefer& visitor : vztest::hostileVisitors()) {
        const std::string raw = visitor->area();
        SCOPED_TRACE(raw.substr(0, 40));
        card->setVisitor(visitor);
        for (int r = 0; r < CVZVisitorMiniWidget::RowCount; ++r) {
            QLabel* label = card->rowLabel(r);
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_FALSE(label->text().contains(QLatin1Char('\n')));
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), CVZVisitorMiniWidget::kWidth);
        }
        if (raw == "%1%2%3 %L1 %n") {
            EXPECT_EQ(row(CVZVisitorMiniWidget::RowArea), QStringLiteral("地域: %1%2%3 %L1 %n"));
            EXPECT_EQ(row(CVZVisitorMiniWidget::RowKeyword), QStringLiteral("来源词: %1%2%3 %L1 %n(0)"));
        }
        if (raw == "<b>x</b><script>alert(1)</script>") {
            EXPECT_TRUE(row(CVZVisitorMiniWidget::RowName).startsWith(QStringLiteral("姓名: <b>x</b>")));
        }
    }
}

} // namespace
