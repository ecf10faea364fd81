// The filter bar: the count text, the web-site selector, the clerk's head
// picture and name, and the status menu.
#include "VZFilterBar.h"

#include "VZComboBox.h"
#include "VZLabel.h"
#include "VZSkinObject.h"
#include "one_line_check.h"
#include "store_fixture.h"
#include "vztest_hostile_visitors.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace filter_bar_test {

using vztest::makeVisitor;
using vztest::makeWebsite;

const QString kNoCounts = QStringLiteral("访客数 - 人   对话中 - 人  已邀请 - 人");

QString rowText(const CVZFilterBar& bar, int row)
{
    return bar.selector()->itemText(row);
}

QImage imageOf(const QLabel& label)
{
    return label.pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage imageOf(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// A head picture file of one colour.
QString writeHead(const QTemporaryDir& dir, const QString& name, QColor colour, QSize size = QSize(40, 40))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

class FilterBarTest : public vztest::StoreTest
{
protected:
    // As the work area does after every change: visitors, talking, invited.
    void showCountsOfAllSites()
    {
        int talking = 0;
        int invited = 0;
        store->countAll(talking, invited);
        bar.setVisitorCount(store->visitorCount());
        bar.setTalkingCount(talking);
        bar.setInvitedCount(invited);
    }
    void showCountsOfSite(int websiteId)
    {
        int visitors = 0;
        int talking = 0;
        int invited = 0;
        store->countForWebsite(websiteId, visitors, talking, invited);
        bar.setVisitorCount(visitors);
        bar.setTalkingCount(talking);
        bar.setInvitedCount(invited);
    }
    QString countText() const { return bar.countLabel()->text(); }

    CVZFilterBar bar;
};

TEST_F(FilterBarTest, CountTextShowsEachCountOrADash)
{
    EXPECT_EQ(countText(), kNoCounts) << "before the first count";
    EXPECT_EQ(bar.objectName(), QStringLiteral("filterBar"));
    EXPECT_EQ(bar.countLabel()->objectName(), QStringLiteral("filterBarCount"));
    EXPECT_EQ(bar.selector()->objectName(), QStringLiteral("filterBarSites"));
    EXPECT_EQ(bar.countLabel()->textFormat(), Qt::PlainText);

    struct Case
    {
        const char* what;
        int visitors, talking, invited;
        const char* text;
    };
    const Case cases[] = {
        {"the usual case", 5, 0, 2, "访客数 5 人   对话中 - 人  已邀请 2 人"},
        {"nothing", 0, 0, 0, "访客数 - 人   对话中 - 人  已邀请 - 人"},
        {"all three", 1, 1, 1, "访客数 1 人   对话中 1 人  已邀请 1 人"},
        {"a negative count", -3, 4, 0, "访客数 - 人   对话中 4 人  已邀请 - 人"},
        {"large counts", 12345, 678, 90, "访客数 12345 人   对话中 678 人  已邀请 90 人"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bar.setVisitorCount(c.visitors);
        bar.setTalkingCount(c.talking);
        bar.setInvitedCount(c.invited);
        EXPECT_EQ(countText(), QString::fromUtf8(c.text));
    }
}

TEST_F(FilterBarTest, EachSetterRewritesTheTextAtOnce)
{
    bar.setVisitorCount(7);
    EXPECT_EQ(countText(), QStringLiteral("访客数 7 人   对话中 - 人  已邀请 - 人"));
    bar.setTalkingCount(3);
    EXPECT_EQ(countText(), QStringLiteral("访客数 7 人   对话中 3 人  已邀请 - 人"));
    bar.setInvitedCount(1);
    EXPECT_EQ(countText(), QStringLiteral("访客数 7 人   对话中 3 人  已邀请 1 人"));
}

TEST_F(FilterBarTest, CountsFollowVisitorsAsTheyComeChangeAndLeave)
{
    TVZVisitorRefer a = makeVisitor(1, VisitorBrowsing, 10);
    TVZVisitorRefer b = makeVisitor(2, VisitorBrowsing, 10);
    TVZVisitorRefer c = makeVisitor(3, VisitorBrowsing, 20);

    store->addVisitor(a);
    showCountsOfAllSites();
    EXPECT_EQ(countText(), QStringLiteral("访客数 1 人   对话中 - 人  已邀请 - 人"));
    store->addVisitor(b);
    store->addVisitor(c);
    showCountsOfAllSites();
    EXPECT_EQ(countText(), QStringLiteral("访客数 3 人   对话中 - 人  已邀请 - 人"));

    b->setState(VisitorInvited);
    store->updateVisitor(b);
    showCountsOfAllSites();
    EXPECT_EQ(countText(), QStringLiteral("访客数 3 人   对话中 - 人  已邀请 1 人"));

    TVZVisitorRefer chatting = makeVisitor(2, VisitorChatting, 10);
    store->updateVisitor(chatting);
    TVZVisitorRefer refused = makeVisitor(3, VisitorRefused, 20);
    store->updateVisitor(refused);
    showCountsOfAllSites();
    EXPECT_EQ(countText(), QStringLiteral("访客数 3 人   对话中 1 人  已邀请 - 人"));

    showCountsOfSite(20);
    EXPECT_EQ(countText(), QStringLiteral("访客数 1 人   对话中 - 人  已邀请 - 人")) << "one site chosen";
    showCountsOfSite(10);
    EXPECT_EQ(countText(), QStringLiteral("访客数 2 人   对话中 1 人  已邀请 - 人"));

    // Leaving: a deletion, or an update to offline.
    store->deleteVisitor(a);
    store->updateVisitor(makeVisitor(2, VisitorOffline, 10));
    showCountsOfAllSites();
    EXPECT_EQ(countText(), QStringLiteral("访客数 1 人   对话中 - 人  已邀请 - 人"));
    store->deleteVisitor(c);
    showCountsOfAllSites();
    EXPECT_EQ(countText(), kNoCounts);
}

TEST_F(FilterBarTest, SelectorIsBuiltAsTheBarNeedsIt)
{
    CVZComboBox* selector = bar.selector();
    EXPECT_EQ(selector->minimumWidth(), 245);
    EXPECT_EQ(selector->maximumWidth(), 245);
    EXPECT_EQ(selector->maxVisibleItems(), 6);
    EXPECT_TRUE(selector->styleSheet().startsWith(
        QStringLiteral("QComboBox{border-width: 2px;border-image:url(:/Skins/LineEdit_Normal.png)")));
    EXPECT_NE(dynamic_cast<CVZComboBoxItemDelegate*>(selector->itemDelegate()), nullptr);
}

TEST_F(FilterBarTest, SitesAreAddedOnceAndTheFirstRowBecomesCurrent)
{
    EXPECT_EQ(bar.addWebsiteRow(makeWebsite(-1, "全部网站")), 0);
    EXPECT_EQ(bar.selector()->currentIndex(), 0);
    EXPECT_EQ(bar.addWebsiteRow(makeWebsite(10, "Shop")), 0);
    bar.selector()->setCurrentIndex(1);
    EXPECT_EQ(bar.addWebsiteRow(makeWebsite(20, "Blog")), 0);
    EXPECT_EQ(bar.selector()->currentIndex(), 0) << "every add makes the first row current";

    bar.selector()->setCurrentIndex(2);
    EXPECT_EQ(bar.addWebsiteRow(makeWebsite(10, "Another shop")), -1);
    EXPECT_EQ(bar.selector()->count(), 3);
    EXPECT_EQ(rowText(bar, 1), QStringLiteral("Shop"));
    EXPECT_EQ(bar.selector()->currentIndex(), 2) << "a refused add leaves the selector alone";

    const auto* items = static_cast<QStandardItemModel*>(bar.selector()->model());
    EXPECT_EQ(items->item(2)->data(CVZFilterBar::WebsiteNameRole).toString(), QStringLiteral("Blog"));
    EXPECT_EQ(items->item(2)->data(CVZFilterBar::WebsiteIdRole).toInt(), 20);
    EXPECT_EQ(items->item(0)->data(CVZFilterBar::WebsiteIdRole).toInt(), -1);
}

TEST_F(FilterBarTest, SitesAreRemovedUpdatedAndCleared)
{
    bar.addWebsiteRow(makeWebsite(-1, "全部网站"));
    bar.addWebsiteRow(makeWebsite(30, "C"));
    bar.addWebsiteRow(makeWebsite(10, "A"));
    bar.addWebsiteRow(makeWebsite(20, "B"));
    EXPECT_EQ(bar.websitePosition(-1), -1);
    EXPECT_EQ(bar.websitePosition(10), 0) << "position among the ids in id order, less one";
    EXPECT_EQ(bar.websitePosition(30), 2);
    EXPECT_EQ(bar.websitePosition(99), -2);

    EXPECT_EQ(bar.removeWebsiteRow(makeWebsite(10, "")), 0);
    EXPECT_EQ(bar.removeWebsiteRow(makeWebsite(10, "")), -1);
    EXPECT_FALSE(bar.hasWebsiteRow(10));
    ASSERT_EQ(bar.selector()->count(), 3);
    EXPECT_EQ(rowText(bar, 1), QStringLiteral("C"));
    EXPECT_EQ(rowText(bar, 2), QStringLiteral("B"));

    // An update keeps the shown text: the work area removes and adds a site
    // whose name changed.
    EXPECT_EQ(bar.updateWebsiteRow(makeWebsite(20, "B2")), 0);
    EXPECT_EQ(bar.updateWebsiteRow(makeWebsite(77, "X")), -1);
    const auto* items = static_cast<QStandardItemModel*>(bar.selector()->model());
    EXPECT_EQ(items->item(2)->data(CVZFilterBar::WebsiteNameRole).toString(), QStringLiteral("B2"));
    EXPECT_EQ(rowText(bar, 2), QStringLiteral("B"));

    bar.clearWebsites();
    EXPECT_EQ(bar.selector()->count(), 0);
    EXPECT_FALSE(bar.hasWebsiteRow(-1));
    EXPECT_EQ(bar.addWebsiteRow(makeWebsite(20, "B")), 0) << "a cleared id can come back";
    EXPECT_EQ(bar.selector()->count(), 1);
}

TEST_F(FilterBarTest, ChoosingARowTellsItsSiteId)
{
    bar.addWebsiteRow(makeWebsite(-1, "全部网站"));
    bar.addWebsiteRow(makeWebsite(10, "Shop"));
    bar.addWebsiteRow(makeWebsite(20, "Blog"));
    QSignalSpy chosen(&bar, &CVZFilterBar::webSiteItemActive);

    // The clerk's keys reach the selector as a user's would.
    bar.selector()->setFocus();
    QTest::keyClick(bar.selector(), Qt::Key_Down);
    QTest::keyClick(bar.selector(), Qt::Key_Down);
    QTest::keyClick(bar.selector(), Qt::Key_Up);
    ASSERT_EQ(chosen.size(), 3);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 10);
    EXPECT_EQ(chosen.at(1).at(0).toInt(), 20);
    EXPECT_EQ(chosen.at(2).at(0).toInt(), 10);

    bar.webSiteItemClicked(0);
    ASSERT_EQ(chosen.size(), 4);
    EXPECT_EQ(chosen.at(3).at(0).toInt(), -1) << "the all-sites row";
    bar.webSiteItemClicked(7);
    EXPECT_EQ(chosen.size(), 4) << "no such row";
}

TEST_F(FilterBarTest, NameLabelFitsTheNameBetweenSixtyAndOneHundredTenPixels)
{
    const QFontMetrics metrics(bar.nameLabel()->font());
    EXPECT_EQ(bar.nameLabel()->text(), QStringLiteral("无"));
    EXPECT_EQ(bar.nameLabel()->width(), 60);

    bar.setClerkHeadInfo(QString(), 1, QStringLiteral("A"));
    EXPECT_EQ(bar.nameLabel()->minimumWidth(), 60);
    EXPECT_EQ(bar.nameLabel()->maximumWidth(), 60);
    EXPECT_EQ(bar.nameLabel()->text(), QStringLiteral("A"));

    QString middle = QStringLiteral("客服");
    while (metrics.horizontalAdvance(middle) < 80)
        middle += QStringLiteral("客");
    bar.setClerkHeadInfo(QString(), 1, middle);
    EXPECT_EQ(bar.nameLabel()->maximumWidth(), metrics.horizontalAdvance(middle));
    EXPECT_EQ(bar.nameLabel()->text(), middle);

    const QString longName = QStringLiteral("一位昵称很长很长很长很长很长很长很长很长的客服");
    ASSERT_GT(metrics.horizontalAdvance(longName), 110);
    bar.setClerkHeadInfo(QString(), 1, longName);
    EXPECT_EQ(bar.nameLabel()->maximumWidth(), 110);
    EXPECT_TRUE(bar.nameLabel()->text().endsWith(QChar(0x2026))) << bar.nameLabel()->text().toStdString();
    EXPECT_LE(metrics.horizontalAdvance(bar.nameLabel()->text()), 110);
}

class HeadPictureTest : public FilterBarTest
{
protected:
    void SetUp() override
    {
        FilterBarTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        red = writeHead(dir, QStringLiteral("red.png"), Qt::red);
    }
    QTemporaryDir dir;
    QString red;
};

TEST_F(HeadPictureTest, HeadPictureCarriesTheBadgeOfEachStatus)
{
    EXPECT_EQ(imageOf(*bar.headLabel()), imageOf(bar.statusPicture(0))) << "the offline picture at first";

    for (int status : {1, 2, 3}) {
        SCOPED_TRACE(status);
        bar.setClerkHeadInfo(red, status, QStringLiteral("Ann"));
        EXPECT_EQ(bar.shownStatus(), status);
        EXPECT_EQ(bar.headPath(), red);
        const QImage shown = imageOf(*bar.headLabel());
        ASSERT_EQ(shown.size(), QSize(24, 24));
        EXPECT_EQ(shown.pixel(2, 2), QColor(Qt::red).rgb()) << "the head outside the badge";
        EXPECT_EQ(shown.pixel(12, 12), QColor(Qt::red).rgb()) << "the badge starts at 13";
        EXPECT_EQ(shown.pixel(23, 23), QColor(Qt::red).rgb()) << "one pixel in from the edges";

        QImage expected = imageOf(QPixmap(red).scaled(24, 24, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        {
            QPainter painter(&expected);
            painter.drawPixmap(13, 13,
                               CVZFilterBar::statusBadge(status).scaled(10, 10, Qt::IgnoreAspectRatio,
                                                                        Qt::FastTransformation));
        }
        EXPECT_EQ(shown, expected);
        EXPECT_NE(shown.pixel(18, 18), QColor(Qt::red).rgb()) << "the badge shows";
    }
}

TEST_F(HeadPictureTest, StatusWithoutBadgeShowsTheHeadAlone)
{
    EXPECT_TRUE(CVZFilterBar::statusBadge(0).isNull());
    EXPECT_TRUE(CVZFilterBar::statusBadge(6).isNull());
    bar.setClerkHeadInfo(red, 6, QStringLiteral("Ann"));
    const QImage shown = imageOf(*bar.headLabel());
    ASSERT_EQ(shown.size(), QSize(24, 24));
    EXPECT_EQ(shown.pixel(18, 18), QColor(Qt::red).rgb());
    EXPECT_EQ(bar.shownStatus(), 6);
}

TEST_F(HeadPictureTest, WithoutAHeadFileTheSkinPictureShowsAndTheStatusIsKept)
{
    struct Case
    {
        const char* what;
        QString path;
    };
    const Case cases[] = {{"no path", QString()}, {"no such file", dir.filePath(QStringLiteral("gone.png"))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int status : {1, 2, 3, 9, 0}) {
            SCOPED_TRACE(status);
            bar.setClerkHeadInfo(c.path, status, QStringLiteral("Ann"));
            EXPECT_EQ(imageOf(*bar.headLabel()), imageOf(bar.statusPicture(status)));
            EXPECT_EQ(bar.shownStatus(), 0);
            EXPECT_TRUE(bar.headPath().isEmpty());
        }
    }
    // The same status again repaints the skin picture: nothing was stored.
    bar.setClerkHeadInfo(QString(), 2, QStringLiteral("Ann"));
    bar.headLabel()->setPixmap(QPixmap());
    bar.setClerkHeadInfo(QString(), 2, QStringLiteral("Ann"));
    EXPECT_EQ(imageOf(*bar.headLabel()), imageOf(bar.statusPicture(2)));
}

// The clerk's session is lost: without a head file the stored status is
// still the first one (off line), yet the on-line picture must go.
TEST_F(HeadPictureTest, WithoutAHeadFileAClerkGoneOffLineIsPicturedOffLine)
{
    for (int working : {1, 2, 3}) {
        SCOPED_TRACE(working);
        bar.setClerkHeadInfo(QString(), working, QStringLiteral("Ann"));
        ASSERT_EQ(imageOf(*bar.headLabel()), imageOf(bar.statusPicture(working)));
        bar.setClerkHeadInfo(QString(), 0, QStringLiteral("Ann"));
        EXPECT_EQ(imageOf(*bar.headLabel()), imageOf(bar.statusPicture(0)));
        EXPECT_NE(imageOf(bar.statusPicture(0)), imageOf(bar.statusPicture(working)));
    }
    // And back: the working picture again.
    bar.setClerkHeadInfo(QString(), 1, QStringLiteral("Ann"));
    EXPECT_EQ(imageOf(*bar.headLabel()), imageOf(bar.statusPicture(1)));
}

TEST_F(HeadPictureTest, AFileThatIsNoPictureShowsTheSkinPictureAndKeepsTheStatus)
{
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    bar.setClerkHeadInfo(broken, 2, QStringLiteral("Ann"));
    EXPECT_EQ(imageOf(*bar.headLabel()), imageOf(bar.statusPicture(2)));
    EXPECT_EQ(bar.shownStatus(), 2);
}

TEST_F(HeadPictureTest, SameStatusChangesOnlyTheName)
{
    bar.setClerkHeadInfo(red, 1, QStringLiteral("Ann"));
    const QImage before = imageOf(*bar.headLabel());
    const QString blue = writeHead(dir, QStringLiteral("blue.png"), Qt::blue);
    bar.setClerkHeadInfo(blue, 1, QStringLiteral("Bob"));
    EXPECT_EQ(bar.nameLabel()->text(), QStringLiteral("Bob"));
    EXPECT_EQ(imageOf(*bar.headLabel()), before);
    EXPECT_EQ(bar.headPath(), red);

    bar.setClerkHeadInfo(blue, 2, QStringLiteral("Bob"));
    EXPECT_EQ(imageOf(*bar.headLabel()).pixel(2, 2), QColor(Qt::blue).rgb());
}

TEST_F(FilterBarTest, HeadLabelIsASmallFramedClickablePicture)
{
    EXPECT_EQ(bar.headLabel()->size(), QSize(28, 28));
    EXPECT_EQ(bar.headLabel()->alignment(), Qt::AlignCenter);
    // Without a head picture the status picture stands on a white tile in
    // the white frame, not in a hole of the bar's colour.
    bar.setClerkHeadInfo(QString(), 1, QStringLiteral("Bob"));
    const QImage shown = bar.headLabel()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const QPoint& corner : {QPoint(0, 0), QPoint(3, 3), QPoint(24, 3), QPoint(3, 24)})
        EXPECT_EQ(shown.pixel(corner), QColor(Qt::white).rgb()) << corner.x() << "," << corner.y();
}

TEST_F(FilterBarTest, TheHeadPictureKeepsItsPlaceWhateverTheNicknamesLength)
{
    bar.resize(760, 40);
    int place = -1;
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("一位昵称非常非常非常非常长的客服"),
                                QStringLiteral("客服小王")}) {
        SCOPED_TRACE(name.toStdString());
        bar.setClerkHeadInfo(QString(), 1, name);
        bar.layout()->activate();
        if (place < 0)
            place = bar.headLabel()->x();
        EXPECT_EQ(bar.headLabel()->x(), place);
        EXPECT_EQ(bar.nameLabel()->x(), place + bar.headLabel()->width() + bar.layout()->spacing());
    }
}

TEST_F(FilterBarTest, StatusMenuOffersTheThreeStatusesInOrder)
{
    const QList<QAction*> actions = bar.statusMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0], bar.onlineAction());
    EXPECT_EQ(actions[0]->text(), QStringLiteral("在线"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("忙碌"));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("离开"));
    for (QAction* action : actions)
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
}

TEST_F(HeadPictureTest, StatusMenuTellsOnlyAStatusOtherThanTheShownOne)
{
    QSignalSpy changes(&bar, &CVZFilterBar::clerkStatusChange);
    // Nothing shown yet: every entry tells its status.
    bar.onlineAction()->trigger();
    bar.busyAction()->trigger();
    bar.awayAction()->trigger();
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 1);
    EXPECT_EQ(changes.at(1).at(0).toInt(), 2);
    EXPECT_EQ(changes.at(2).at(0).toInt(), 3);

    bar.setClerkHeadInfo(red, 2, QStringLiteral("Ann"));
    changes.clear();
    bar.busyAction()->trigger();
    EXPECT_TRUE(changes.isEmpty()) << "the shown status";
    bar.awayAction()->trigger();
    bar.onlineAction()->trigger();
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 3);
    EXPECT_EQ(changes.at(1).at(0).toInt(), 1);

    bar.menuItemClick(nullptr);
    EXPECT_EQ(changes.size(), 2);
}

TEST_F(FilterBarTest, ClickOnTheHeadOpensTheMenuBelowIt)
{
    bar.resize(600, 32);
    bar.move(20, 20);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QTest::mouseClick(bar.headLabel(), Qt::LeftButton);
    ASSERT_TRUE(bar.statusMenu()->isVisible());
    const QPoint expected =
        bar.mapToGlobal(QPoint(bar.headLabel()->x(), bar.headLabel()->y() + bar.headLabel()->height()));
    EXPECT_EQ(bar.statusMenu()->pos(), expected);
    bar.statusMenu()->hide();
}

// Site names and the nick name come from the service.
TEST_F(FilterBarTest, HostileSiteAndClerkNamesShowAsOneLineOfText)
{
    bar.addWebsiteRow(makeWebsite(-1, "全部网站"));
    const auto* items = static_cast<QStandardItemModel*>(bar.selector()->model());
    int id = 1;
    for (const vztest::SHostileText& hostile : vztest::hostileTexts()) {
        SCOPED_TRACE(hostile.what);
        const QString text = QString::fromStdString(hostile.text);
        ASSERT_EQ(bar.addWebsiteRow(makeWebsite(id, hostile.text)), 0);
        const QStandardItem* item = items->item(id);
        EXPECT_EQ(item->data(CVZFilterBar::WebsiteNameRole).toString(), text) << "kept as it came";
        EXPECT_TRUE(vztest::isOneLineOfText(item->text())) << item->text().left(80).toStdString();

        bar.setClerkHeadInfo(QString(), 1, text);
        EXPECT_EQ(bar.nameLabel()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(vztest::isOneLineOfText(bar.nameLabel()->text()));
        EXPECT_GE(bar.nameLabel()->maximumWidth(), 60);
        EXPECT_LE(bar.nameLabel()->maximumWidth(), 110);
        ++id;
    }
    EXPECT_EQ(items->item(1)->text(), QStringLiteral("<b>x</b><script>alert(1)</script>"))
        << "markup stays as written";
    EXPECT_EQ(bar.countLabel()->text(), kNoCounts);
}

// The selector's rows are painted as text: markup shows its brackets.
TEST_F(FilterBarTest, SelectorRowsPaintMarkupAsText)
{
    const QString markup = QStringLiteral("<b>x</b>");
    bar.addWebsiteRow(makeWebsite(1, markup.toStdString()));
    QImage image(245, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.font = bar.selector()->font();
        option.fontMetrics = QFontMetrics(option.font);
        bar.selector()->itemDelegate()->paint(&painter, option, bar.selector()->model()->index(0, 0));
    }
    int rightmost = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != QColor(Qt::white).rgb())
                rightmost = x;
        }
    }
    const QFontMetrics metrics(bar.selector()->font());
    EXPECT_GT(rightmost, 8 + metrics.horizontalAdvance(QStringLiteral("<b>x</")))
        << "the whole markup is drawn, not a bold x";
}

} // namespace filter_bar_test
