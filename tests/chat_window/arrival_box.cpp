// The visitor-arrival box: what it shows of the visitor, its buttons reaching
// the core through the handler, its countdown on the manual clock, and its
// end with its window.
#include "arrival_fixture.h"

#include "VZButton.h"
#include "VZDataModule.h"
#include "VZMessageRemindWidget.h"
#include "VZPopupPlacement.h"
#include "VZSkinObject.h"
#include "VZTitleBar.h"
#include "VZVisitorMiniWidget.h"
#include "vztest_button_band.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QTest>

#include <functional>

namespace {

using vztest::ArrivalBoxTest;

const QString kArrivalTestEllipsis = QString(QChar(0x2026));

QString arrivalTitleOf(CVZVisitorInNotifyWidget* box)
{
    return vztest::arrivalShownText(box->titleBar()->titleLabel()->text());
}

void clickArrivalButton(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
}

} // namespace

TEST_F(ArrivalBoxTest, TheSourceLineNamesAreaReferrerAndKeywordOrADirectEntry)
{
    struct Case
    {
        const char* what;
        std::string area, referrer, keyword;
        QString shown;
    } cases[] = {
        {"nothing known", "", "", "", QStringLiteral("<无> | 直接输入 ")},
        {"an area, no source", "上海", "", "", QStringLiteral("上海 | 直接输入 ")},
        {"a keyword without referrer", "上海", "", "净水器", QStringLiteral("上海 | <无> | 净水器")},
        {"a referrer without keyword", "", "http://s.example.com/", "",
         QStringLiteral("<无> | http://s.example.com/ | <无>")},
        {"all three", "北京", "http://s.example.com/", "kw",
         QStringLiteral("北京 | http://s.example.com/ | kw")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TVZVisitorRefer visitor = storedVisitor(70101);
        visitor->setArea(c.area);
        visitor->setReferrer(c.referrer);
        visitor->setKeyword(c.keyword);
        arrive(visitor);
        EXPECT_EQ(box->sourceLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->sourceLabel()->text(), c.shown);
    }
}

TEST_F(ArrivalBoxTest, BeforeAnyVisitorTheLinesSayNone)
{
    EXPECT_EQ(box->sourceLabel()->text(), QStringLiteral("<无> | <无> | <无>"));
    EXPECT_EQ(box->countsLabel()->text(), QStringLiteral("<无> | <无>"));
    EXPECT_EQ(vztest::arrivalShownText(box->pageLabel()->text()), QStringLiteral("无"));
    EXPECT_FALSE(box->chatButton()->isVisibleTo(box));
    // No visitor yet: 查看 has nothing to show and the countdown asks nothing.
    clickArrivalButton(box->viewButton());
    EXPECT_FALSE(box->miniCard()->isVisible());
}

TEST_F(ArrivalBoxTest, TheTitleNamesTheVisitorIdAndTheWebSiteCutAt150Pixels)
{
    store->addWebsite(vztest::makeWebsite(1, "净水器商城"));
    const std::string longName = "一个名字非常非常非常非常非常非常非常非常非常非常长的网站";
    store->addWebsite(vztest::makeWebsite(2, longName));

    TVZVisitorRefer known = storedVisitor(70101);
    arrive(known);
    EXPECT_EQ(arrivalTitleOf(box), QStringLiteral("70101登入(净水器商城)"));

    TVZVisitorRefer unknownSite = vztest::makeVisitor(70102, VisitorBrowsing, 9);
    arrive(unknownSite);
    EXPECT_EQ(arrivalTitleOf(box), QStringLiteral("70102登入"));

    TVZVisitorRefer longSite = vztest::makeVisitor(70103, VisitorBrowsing, 2);
    arrive(longSite);
    const QString title = arrivalTitleOf(box);
    ASSERT_TRUE(title.startsWith(QStringLiteral("70103登入(")));
    // The site is cut at 150 pixels; the whole title is cut again to the
    // title bar's room, which may take the closing bracket.
    QString site = title.mid(QStringLiteral("70103登入(").size());
    if (site.endsWith(QLatin1Char(')')))
        site.chop(1);
    EXPECT_TRUE(site.endsWith(kArrivalTestEllipsis)) << site.toStdString();
    EXPECT_LE(QFontMetrics(box->titleBar()->titleLabel()->font()).horizontalAdvance(site),
              CVZVisitorInNotifyWidget::kSiteNameMaxWidth);
}

TEST_F(ArrivalBoxTest, TheTitleIconFollowsTheKindOfVisitorAndAnUnknownKindKeepsTheLastOne)
{
    const auto iconOf = [this] { return box->titleBar()->iconLabel()->pixmap(Qt::ReturnByValue).toImage(); };
    // The visitor's picture on the light tile that keeps it readable on the blue bar.
    const auto skin = [](int id) {
        return CVZVisitorInNotifyWidget::titleIconPicture(CVZSkinObject::instance()->pixmap(id)).toImage();
    };
    const struct
    {
        int identity;
        int skinId;
    } kinds[] = {{IdentityNew, 171}, {IdentityReturning, 173}, {IdentityPurpose, 177}, {IdentityVip, 175}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.identity);
        TVZVisitorRefer visitor = storedVisitor(70100 + kind.identity);
        visitor->setIdentity(kind.identity);
        arrive(visitor);
        ASSERT_NE(box->titleBar()->iconLabel(), nullptr);
        ASSERT_FALSE(skin(kind.skinId).isNull());
        EXPECT_EQ(iconOf(), skin(kind.skinId));
    }
    TVZVisitorRefer unknown = storedVisitor(70110);
    unknown->setIdentity(0);
    arrive(unknown);
    EXPECT_EQ(iconOf(), skin(175));

    // The tile is light where the bar is blue, and the picture lies whole on it.
    const QImage tile = iconOf();
    ASSERT_EQ(tile.size(), QSize(20, 20));
    EXPECT_GE(qGray(tile.pixel(10, 1)), 240);
    EXPECT_GE(qAlpha(tile.pixel(10, 1)), 230);
    EXPECT_NE(tile.pixel(7, 14), tile.pixel(10, 1)) << "the picture is drawn on the tile";
}

TEST_F(ArrivalBoxTest, CountsAndThePageLinkWhichLeavesThroughTheShellForWebAddressesOnly)
{
    TVZVisitorRefer visitor = storedVisitor(70101);
    visitor->setVisitTimes(7);
    visitor->setChatTimes(2);
    visitor->setPageTitle("产品中心");
    visitor->setPageUrl("https://shop.example.com/a?b=1&c=2");
    arrive(visitor);
    EXPECT_EQ(box->countsLabel()->text(), QStringLiteral("来访7次 | 对话2次"));
    EXPECT_EQ(vztest::arrivalShownText(box->pageLabel()->text()), QStringLiteral("产品中心"));
    EXPECT_FALSE(box->pageLabel()->openExternalLinks());

    emit box->pageLabel()->linkActivated(QStringLiteral("https://shop.example.com/a?b=1&c=2"));
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].what, QStringLiteral("openUrl"));
    EXPECT_EQ(shell.calls[0].target, QStringLiteral("https://shop.example.com/a?b=1&c=2"));
    // The label hands on the href it holds: the address as it came.
    EXPECT_TRUE(
        box->pageLabel()->text().contains(QStringLiteral("href=\"https://shop.example.com/a?b=1&amp;c=2\"")));

    shell.calls.clear();
    visitor->setPageTitle("");
    visitor->setPageUrl("file:///etc/passwd");
    arrive(visitor);
    EXPECT_EQ(vztest::arrivalShownText(box->pageLabel()->text()), QStringLiteral("无"));
    emit box->pageLabel()->linkActivated(QStringLiteral("file:///etc/passwd"));
    EXPECT_TRUE(shell.calls.empty()) << "only http and https reach the browser";
}

TEST_F(ArrivalBoxTest, TheLinesStandClearOfTheButtonBandAndOfEachOther)
{
    TVZVisitorRefer visitor = storedVisitor(70102);
    visitor->setPageTitle("Shopping page: jpg, gif and qty - 产品中心");
    visitor->setPageUrl("https://shop.example.com/p");
    arrive(visitor);
    EXPECT_EQ(vztest::widgetsIntoButtonBand(*box, nullptr, box->titleBar()), std::vector<std::string>());
    EXPECT_GE(box->pageLabel()->y(), box->countsLabel()->geometry().bottom() + 4);
    EXPECT_GE(box->countsLabel()->y(), box->sourceLabel()->geometry().bottom() + 4);
}

TEST_F(ArrivalBoxTest, InviteAndChatAreOfferedAsTheVisitorAndItsSiteAllow)
{
    struct Case
    {
        const char* what;
        bool siteInvites;
        int directChatOffered;
        bool invite, chat;
    } cases[] = {
        {"neither", false, 0, false, false},
        {"invitation only", true, 0, true, false},
        {"direct chat only", false, 1, false, true},
        {"both", true, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TVZVisitorRefer visitor = storedVisitor(70101);
        visitor->setSiteInviteEnabled(c.siteInvites);
        visitor->setCheckedFlag(c.directChatOffered);
        arrive(visitor);
        EXPECT_EQ(box->inviteButton()->isVisibleTo(box), c.invite);
        EXPECT_EQ(box->chatButton()->isVisibleTo(box), c.chat);
        EXPECT_TRUE(box->viewButton()->isVisibleTo(box));
    }
}

TEST_F(ArrivalBoxTest, InviteAndChatReachTheCoreWithTheShownVisitorAndTheBoxStaysOpen)
{
    TVZVisitorRefer ann = storedVisitor(70101);
    TVZVisitorRefer bob = storedVisitor(70102);
    for (const TVZVisitorRefer& v : {ann, bob}) {
        v->setSiteInviteEnabled(true);
        v->setCheckedFlag(1);
    }
    arrive(ann);
    arrive(bob);
    clickArrivalButton(box->inviteButton());
    clickArrivalButton(box->chatButton());
    EXPECT_EQ(calls, (std::vector<std::string>{"invite(70102)", "directChat(70102)"}));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->countdownMs(), CVZVisitorInNotifyWidget::kShowPeriodMs);
}

TEST_F(ArrivalBoxTest, TheBoxClosesAfterTwentySecondsAndEachArrivalGivesItTwentyAgain)
{
    arrive(storedVisitor(70101));
    EXPECT_EQ(box->countdownMs(), CVZVisitorInNotifyWidget::kShowPeriodMs);
    clock.advance(15000);
    arrive(storedVisitor(70102));
    clock.advance(19999);
    EXPECT_TRUE(calls.empty()) << "the second arrival restarted the countdown";
    clock.advance(1);
    EXPECT_EQ(calls, std::vector<std::string>{"closed"});
    EXPECT_EQ(box->countdownMs(), 0);
    clock.advance(60000);
    EXPECT_EQ(calls.size(), 1u) << "closed once";
}

TEST_F(ArrivalBoxTest, TheMousePausesTheCountdownAndLeavingGivesThreeSeconds)
{
    arrive(storedVisitor(70101));
    clock.advance(10000);
    enter(box);
    EXPECT_EQ(box->countdownMs(), 0);
    clock.advance(60000);
    EXPECT_TRUE(calls.empty());
    leave(box);
    EXPECT_EQ(box->countdownMs(), CVZVisitorInNotifyWidget::kLeavePeriodMs);
    clock.advance(2999);
    EXPECT_TRUE(calls.empty());
    clock.advance(1);
    EXPECT_EQ(calls, std::vector<std::string>{"closed"});

    // The core hides the box; leaving a hidden box starts nothing.
    calls.clear();
    box->getUIControl()->hideControl();
    leave(box);
    EXPECT_EQ(box->countdownMs(), 0);
    clock.advance(60000);
    EXPECT_TRUE(calls.empty());

    // A new arrival from the paused state: 20 s again.
    arrive(storedVisitor(70102));
    enter(box);
    arrive(storedVisitor(70103));
    EXPECT_EQ(box->countdownMs(), CVZVisitorInNotifyWidget::kShowPeriodMs);
}

TEST_F(ArrivalBoxTest, TheCloseButtonFitsTheBoxStopsTheCountdownAndTellsTheCore)
{
    // The longest title and all three buttons still leave the close button
    // inside the box.
    store->addWebsite(vztest::makeWebsite(1, "净水器商城净水器商城净水器商城"));
    TVZVisitorRefer visitor = storedVisitor(70101);
    visitor->setSiteInviteEnabled(true);
    visitor->setCheckedFlag(1);
    arrive(visitor);
    EXPECT_LE(box->layout()->minimumSize().width(), CVZVisitorInNotifyWidget::kWidth);
    QLabel* title = box->titleBar()->titleLabel();
    EXPECT_LE(title->sizeHint().width(), title->width()) << "the title is cut, never squeezed";
    QWidget* close = box->titleBar()->closeButton();
    EXPECT_TRUE(close->isVisibleTo(box));
    EXPECT_FALSE(box->titleBar()->minimizeButton()->isVisibleTo(box));
    EXPECT_FALSE(box->titleBar()->maximizeButton()->isVisibleTo(box));
    EXPECT_TRUE(box->rect().contains(QRect(close->mapTo(box, QPoint(0, 0)), close->size())))
        << close->x() << "," << close->y() << " " << close->width() << "x" << close->height();
    clickArrivalButton(close);
    EXPECT_EQ(calls, std::vector<std::string>{"closed"});
    EXPECT_EQ(box->countdownMs(), 0);
    clock.advance(60000);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ArrivalBoxTest, WithoutAHandlerTheButtonsAndTheTimeoutOnlyStopTheCountdown)
{
    box->setHandler(nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"deleted"});
    calls.clear();
    TVZVisitorRefer visitor = storedVisitor(70101);
    visitor->setSiteInviteEnabled(true);
    visitor->setCheckedFlag(1);
    arrive(visitor);
    clickArrivalButton(box->inviteButton());
    clickArrivalButton(box->chatButton());
    clock.advance(CVZVisitorInNotifyWidget::kShowPeriodMs);
    EXPECT_EQ(box->countdownMs(), 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ArrivalBoxTest, AVisitorWhoHasGoneIsNeitherInvitedNorOfferedAChat)
{
    struct Case
    {
        const char* what;
        std::function<void(CVZDataModule&, const TVZVisitorRefer&)> leave;
    } cases[] = {
        {"removed from the store", [](CVZDataModule& s, const TVZVisitorRefer& v) { s.deleteVisitor(v); }},
        {"gone off line",
         [](CVZDataModule& s, const TVZVisitorRefer& v) {
             s.updateVisitor(vztest::makeVisitor(v->key().id, VisitorOffline));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        TVZVisitorRefer ann = storedVisitor(70101);
        TVZVisitorRefer bob = storedVisitor(70102);
        ann->setSiteInviteEnabled(true);
        ann->setCheckedFlag(1);
        arrive(ann);
        clickArrivalButton(box->viewButton());
        ASSERT_TRUE(box->miniCard()->isVisible());

        store->deleteVisitor(bob); // another visitor's departure changes nothing
        EXPECT_FALSE(box->visitorGone());
        EXPECT_TRUE(box->miniCard()->isVisible());

        c.leave(*store, ann);
        EXPECT_TRUE(box->visitorGone());
        EXPECT_FALSE(box->inviteButton()->isEnabled());
        EXPECT_FALSE(box->chatButton()->isEnabled());
        EXPECT_FALSE(box->miniCard()->isVisible()) << "the card of a gone visitor goes";
        box->onInviteChatClick();
        box->onActiveChattingClick();
        EXPECT_TRUE(calls.empty());

        // Back on the site: the box may act again.
        store->addVisitor(ann);
        EXPECT_FALSE(box->visitorGone());
        clickArrivalButton(box->inviteButton());
        EXPECT_EQ(calls, std::vector<std::string>{"invite(70101)"});

        // The next arrival starts afresh.
        c.leave(*store, ann);
        arrive(storedVisitor(70103));
        EXPECT_FALSE(box->visitorGone());
        EXPECT_TRUE(box->inviteButton()->isEnabled());
        store->clear();
    }
}

// The offscreen platform activates every window it shows; what keeps the
// focus with the clerk on a desktop is checked here as the window's make-up.
TEST_F(ArrivalBoxTest, TheBoxAndItsCardAreToolWindowsOnTopThatTakeNoFocus)
{
    EXPECT_EQ(box->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(box->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(box->miniCard()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);
    TVZVisitorRefer visitor = storedVisitor(70101);
    visitor->setSiteInviteEnabled(true);
    visitor->setCheckedFlag(1);
    arrive(visitor);
    clickArrivalButton(box->viewButton());
    for (QWidget* child : box->findChildren<QWidget*>()) {
        SCOPED_TRACE(child->metaObject()->className());
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus);
    }
}

TEST_F(ArrivalBoxTest, TheBoxSitsInTheCornerOfTheFreeAreaAndADraggedBoxStaysWhereItWasPut)
{
    // Without a tray the primary screen's free area.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(box->size(), QSize(CVZVisitorInNotifyWidget::kWidth, CVZVisitorInNotifyWidget::kHeight));
    EXPECT_EQ(box->pos(), QPoint(area.right() - box->width() - 20, area.bottom() - box->height()));
    EXPECT_EQ(area.right() - box->geometry().right(), 21);
    EXPECT_EQ(area.bottom() - box->geometry().bottom(), 1);

    arrive(storedVisitor(70101));
    const QPoint placed = box->pos();
    emit box->titleBar()->moveWindow(-40, -30);
    EXPECT_EQ(box->pos(), placed + QPoint(-40, -30));
    box->getUIControl()->hideControl();
    arrive(storedVisitor(70102));
    EXPECT_EQ(box->pos(), placed + QPoint(-40, -30));
}

TEST_F(ArrivalBoxTest, ViewShowsTheHoverCardBesideTheBoxForFourSecondsAndItGoesWithTheBox)
{
    TVZVisitorRefer visitor = storedVisitor(70101);
    visitor->setName("张先生");
    arrive(visitor);
    clickArrivalButton(box->viewButton());
    CVZVisitorMiniWidget* card = box->miniCard();
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(card->visitor()->key(), visitor->key());
    // Left of the box, its bottom at the box's, over no part of the box.
    EXPECT_EQ(card->geometry().right() + 1 + vzpopup::kStackGap, box->geometry().left());
    EXPECT_EQ(card->geometry().bottom(), box->geometry().bottom());
    EXPECT_FALSE(card->geometry().intersects(box->geometry()));
    EXPECT_EQ(card->countdownMs(), CVZVisitorInNotifyWidget::kMiniCardPeriodMs);
    EXPECT_EQ(card->parentWidget(), box);

    // Moving onto the card is leaving the box: when the box's countdown ends
    // and the core hides it, the card goes with it.
    leave(box);
    vztest::ArrivalBoxTest::enter(card);
    clock.advance(CVZVisitorInNotifyWidget::kLeavePeriodMs);
    EXPECT_EQ(calls, std::vector<std::string>{"closed"});
    box->getUIControl()->hideControl();
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(card->countdownMs(), 0);

    arrive(visitor);
    clickArrivalButton(box->viewButton());
    clock.advance(CVZVisitorInNotifyWidget::kMiniCardPeriodMs - 1);
    EXPECT_TRUE(card->isVisible());
    clock.advance(1);
    EXPECT_FALSE(card->isVisible());
    EXPECT_TRUE(box->isVisible());
}

TEST_F(ArrivalBoxTest, HostileVisitorTextsShowAsTextOnOneLine)
{
    for (const TVZVisitorRefer& visitor : vztest::hostileVisitors()) {
        const std::string raw = visitor->referrer();
        SCOPED_TRACE(raw.substr(0, 40));
        store->addVisitor(visitor);
        arrive(visitor);
        for (QLabel* label : {box->sourceLabel(), box->countsLabel()}) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_FALSE(label->text().contains(QLatin1Char('\n')));
        }
        const QString source = box->sourceLabel()->text();
        EXPECT_LE(box->sourceLabel()->fontMetrics().horizontalAdvance(source),
                  CVZVisitorInNotifyWidget::kWidth);
        // The page line is rich text: what it shows is the title as written
        // (one line, cut), never markup of the visitor's.
        const QString page = box->pageLabel()->text();
        EXPECT_FALSE(page.contains(QStringLiteral("<script"))) << page.left(200).toStdString();
        EXPECT_FALSE(page.contains(QStringLiteral("<img"))) << page.left(200).toStdString();
        EXPECT_FALSE(page.contains(QStringLiteral("<b>"))) << page.left(200).toStdString();
        const QString shown = vztest::arrivalShownText(page);
        EXPECT_FALSE(shown.contains(QLatin1Char('\n')));
        if (raw == "<b>x</b><script>alert(1)</script>") {
            EXPECT_TRUE(shown.startsWith(QStringLiteral("<b>x</b><script>"))) << shown.toStdString();
            EXPECT_TRUE(source.startsWith(QStringLiteral("<b>x</b><script>"))) << source.toStdString();
        }
        if (raw == "%1%2%3 %L1 %n") {
            EXPECT_TRUE(vztest::arrivalWholeOrCut(
                source, QStringLiteral("%1%2%3 %L1 %n | %1%2%3 %L1 %n | %1%2%3 %L1 %n")))
                << source.toStdString();
        }
        // The title names the visitor by id alone.
        EXPECT_TRUE(arrivalTitleOf(box).startsWith(QString::number(visitor->key().id)));
        store->deleteVisitor(visitor);
    }
}

TEST_F(ArrivalBoxTest, PreparingTheFirstBoxesShowsNothingAndLeavesNoWindow)
{
    // Every window that becomes visible meanwhile is caught.
    struct SShowCatcher : QObject
    {
        int shown = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                ++shown;
            return false;
        }
    } catcher;
    const QWidgetList before = QApplication::topLevelWidgets();
    qApp->installEventFilter(&catcher);
    CVZVisitorInNotifyWidget::prepareFirstBox();
    CVZMessageRemindWidget::prepareFirstBox();
    qApp->removeEventFilter(&catcher);
    EXPECT_EQ(catcher.shown, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before.size());
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_TRUE(before.contains(window)) << window->metaObject()->className();
    // The store's listeners are as they were: an arrival still reaches the
    // real box alone.
    arrive(storedVisitor(7));
    EXPECT_TRUE(box->isVisible());
}

TEST_F(ArrivalBoxTest, ClosingTheBoxFreesItWithItsCardAndHandler)
{
    arrive(storedVisitor(70101));
    clickArrivalButton(box->viewButton());
    QPointer<CVZVisitorMiniWidget> card = box->miniCard();
    EXPECT_EQ(box->getUIControl()->closeControl(), 0);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->countdownMs(), 0);
    ASSERT_FALSE(guard.isNull()) << "deleted from the event loop, not inside the core's call";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(card.isNull());
    EXPECT_EQ(calls, std::vector<std::string>{"deleted"});
    clock.advance(60000);
    EXPECT_EQ(calls.size(), 1u);
}
