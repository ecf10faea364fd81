// The frequent-sentence tree: what its rows show and count as the core's
// store and answers fill and change it, the literal, case-blind search, the
// delayed toggle of a click against a double click, the actions the current
// row allows, the sentence numbers that survive a search, and tool tips and
// row texts that show outside text as written.

#include "sentences_fixture.h"

#include "VZFrequentSentenceDelegate.h"
#include "VZSortFilterProxyModel.h"
#include "vztest_hostile_visitors.h"

#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

namespace sentences_tree_test {

using namespace vzsentences;
using vztest::SentencePanelTest;

TEST(SentenceTreeText, OwnSentenceShowsItsTitleOrTheStartOfItsContent)
{
    struct Case
    {
        const char* what;
        QString title;
        QString content;
        QString shown;
    };
    const QString twenty = QStringLiteral("一二三四五六七八九十abcdefghij");
    const Case cases[] = {
        {"a title", "问候", "您好", "问候"},
        {"no title, 25 characters", "", twenty + "12345", twenty + "..."},
        {"no title, exactly 20 characters", "", twenty, twenty},
        {"no title, short content", "", "稍等", "稍等"},
        {"neither", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CVZFrequentSentenceView::mySentenceText(c.title, c.content), c.shown);
    }
}

TEST_F(SentencePanelTest, FillsShowTheStoresGroupsWithTheirCountsAndSentencesInOrder)
{
    panel->loadMySentences();
    panel->loadPublicSentences(kSentenceSite);
    EXPECT_EQ(childTexts(myRoot()), QStringList({"问候(2)", "结束(0)"}));
    EXPECT_EQ(childTexts(myRoot()->child(0)), QStringList({"您好", "稍等"}));
    // A public group counts its rows once it has any; else the service's count.
    EXPECT_EQ(childTexts(publicRoot()), QStringList({"公司介绍(2)", "售后(3)"}));
    QStandardItem* intro = publicRoot()->child(0)->child(1);
    EXPECT_EQ(intro->text(), "") << "a public sentence shows its title, also an empty one";
    EXPECT_EQ(intro->data(kKindRole).toInt(), kPublicSentence);
    EXPECT_EQ(intro->data(kIdRole).toInt(), 302);
    EXPECT_EQ(intro->data(kNameOrContentRole).toString(), "地址：北京");
    EXPECT_EQ(myRoot()->child(0)->data(kIdRole).toInt(), 10);
    EXPECT_EQ(myRoot()->child(0)->data(kNameOrContentRole).toString(), "问候");
    EXPECT_TRUE(view()->isExpanded(shown(myRoot()->child(0))));

    // A second fill replaces, and another site's sentences replace the first's.
    handler->myGroups.pop_back();
    panel->loadMySentences();
    EXPECT_EQ(childTexts(myRoot()), QStringList({"问候(2)"}));
    panel->loadPublicSentences(99);
    EXPECT_EQ(publicRoot()->rowCount(), 0);
    EXPECT_EQ(myRoot()->rowCount(), 1) << "clearing the public tree keeps the clerk's own";
}

// A sentence row without a title paints the beginning of its content after
// its number, never a bare "01."; the row's own text stays the title.
TEST_F(SentencePanelTest, AnUntitledPublicSentencePaintsTheStartOfItsContent)
{
    panel->loadPublicSentences(kSentenceSite);
    const QModelIndex intro = shown(publicRoot()->child(0)->child(1));
    ASSERT_EQ(intro.data(kSentenceTextRole).toString(), "");
    const QString painted = CVZFrequentSentenceDelegate::shownSentenceText(
        intro.data(kSentenceTextRole).toString(), intro.data(kNameOrContentRole).toString());
    EXPECT_EQ(
        CVZFrequentSentenceDelegate::sentenceRowText(CVZFrequentSentenceDelegate::sourceRow(intro), painted),
        "02.地址：北京");
    EXPECT_EQ(CVZFrequentSentenceDelegate::shownSentenceText("标题", "内容"), "标题");
    EXPECT_EQ(CVZFrequentSentenceDelegate::shownSentenceText("", QString(25, QLatin1Char('x'))),
              QString(20, QLatin1Char('x')) + "...");
}

TEST_F(SentencePanelTest, GroupCountsFollowAddedMovedAndRemovedSentences)
{
    panel->loadMySentences();
    view()->addMyGroup(50, "新分组");
    QStandardItem* fresh = myRoot()->child(2);
    EXPECT_EQ(fresh->text(), "新分组(0)");
    view()->addSentenceToGroup(50, 501, "甲", "内容甲");
    view()->addSentenceToGroup(50, 502, "", "内容乙");
    EXPECT_EQ(fresh->text(), "新分组(2)");
    view()->removeMySentence(50, 501);
    EXPECT_EQ(fresh->text(), "新分组(1)");
    EXPECT_EQ(childTexts(fresh), QStringList({"内容乙"}));

    // Moved to another group: out of the old one, at the end of the new one.
    view()->modifyMySentence(20, 502, "乙", "新内容");
    EXPECT_EQ(fresh->text(), "新分组(0)");
    QStandardItem* end = myRoot()->child(1);
    EXPECT_EQ(end->text(), "结束(1)");
    EXPECT_EQ(end->child(0)->data(kNameOrContentRole).toString(), "新内容");
    EXPECT_EQ(end->child(0)->text(), "乙");

    // Changed in place: the roles change, the searched text stays.
    view()->modifyMySentence(10, 101, "新标题", "新的问候");
    QStandardItem* hello = myRoot()->child(0)->child(0);
    EXPECT_EQ(hello->text(), "您好");
    EXPECT_EQ(hello->data(kSentenceTextRole).toString(), "新标题");
    EXPECT_EQ(hello->data(kNameOrContentRole).toString(), "新的问候");

    // A group the tree lacks: roles change, the row stays where it is.
    view()->modifyMySentence(77, 101, "再改", "再改内容");
    EXPECT_EQ(myRoot()->child(0)->child(0)->data(kSentenceTextRole).toString(), "再改");
    EXPECT_EQ(myRoot()->child(0)->text(), "问候(2)");

    view()->renameMyGroup(10, "招呼");
    EXPECT_EQ(myRoot()->child(0)->text(), "招呼(2)");
    EXPECT_EQ(myRoot()->child(0)->data(kNameOrContentRole).toString(), "招呼");
}

TEST_F(SentencePanelTest, ChangesNamingRowsTheTreeLacksChangeNothing)
{
    panel->loadMySentences();
    const QStringList before = childTexts(myRoot());
    view()->addSentenceToGroup(77, 700, "t", "c");
    view()->renameMyGroup(77, "x");
    view()->removeMySentence(77, 101);
    view()->removeMySentence(10, 777);
    view()->modifyMySentence(10, 777, "t", "c");
    // A sentence is removed only from the group that holds it.
    view()->removeMySentence(20, 101);
    EXPECT_EQ(childTexts(myRoot()), before);
    EXPECT_EQ(childTexts(myRoot()->child(0)), QStringList({"您好", "稍等"}));
}

TEST_F(SentencePanelTest, SearchIsLiteralAndCaseBlindAndKeepsRootsAndGroups)
{
    handler->myGroups = {
        {10, "g", 0, {{1, "xABCx", "c1"}, {2, "a.c", "c2"}, {3, "abc", "c3"}, {4, "axc", "c4"}}}};
    panel->loadMySentences();
    panel->loadPublicSentences(kSentenceSite);
    CVZSortFilterProxyModel* proxy = view()->proxyModel();
    const QModelIndex group = shown(myRoot()->child(0));
    struct Case
    {
        const char* what;
        QString filter;
        int ownShown;
    };
    const Case cases[] = {
        {"upper case finds lower case", "ABC", 2},
        {"a dot is a dot", "a.c", 1},
        {"a star is a star", "a*c", 0},
        {"empty shows all", "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view()->setFilterText(c.filter);
        EXPECT_EQ(proxy->rowCount(group), c.ownShown);
        EXPECT_EQ(proxy->rowCount(), 2) << "both roots stay";
        EXPECT_EQ(proxy->rowCount(shown(publicRoot())), 2) << "groups without a match stay";
    }
    // The filter holds through a refill.
    view()->setFilterText("abc");
    panel->loadMySentences();
    EXPECT_EQ(proxy->rowCount(shown(myRoot()->child(0))), 2);
}

TEST_F(SentencePanelTest, SentenceNumbersAreTheirPlacesInTheUnfilteredGroup)
{
    handler->myGroups = {{10, "g", 0, {{1, "one", "c"}, {2, "two", "c"}, {3, "three", "c"}}}};
    panel->loadMySentences();
    view()->setFilterText("three");
    const QModelIndex third = view()->proxyModel()->index(0, 0, shown(myRoot()->child(0)));
    ASSERT_EQ(third.data(kIdRole).toInt(), 3);
    EXPECT_EQ(CVZFrequentSentenceDelegate::sourceRow(third), 2);
    EXPECT_EQ(CVZFrequentSentenceDelegate::sentenceRowText(2, "three"), "03.three");
    EXPECT_EQ(CVZFrequentSentenceDelegate::sentenceRowText(0, ""), "01.");
    EXPECT_EQ(CVZFrequentSentenceDelegate::sentenceRowText(99, "x"), "100.x");
    EXPECT_EQ(view()->sizeHintForIndex(third).height(), CVZFrequentSentenceDelegate::kRowHeight);
}

// The leftmost column of a row's picture that is not the view's background.
int firstInkColumn(const QImage& picture, const QRect& row)
{
    const QRgb background = picture.pixel(row.right() - 1, row.top());
    for (int x = row.left(); x <= row.right(); ++x) {
        for (int y = row.top(); y <= row.bottom(); ++y) {
            if (picture.pixel(x, y) != background)
                return x;
        }
    }
    return -1;
}

TEST_F(SentencePanelTest, EachLevelIsDrawnOneStepDeeperThanTheOneAbove)
{
    handler->myGroups = {{10, "问候", 0, {{1, "您好", "c"}, {2, "", "2"}}}};
    panel->loadMySentences();
    panel->resize(300, 400);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    view()->setCurrentIndex(QModelIndex());
    const QImage picture = view()->viewport()->grab().toImage();
    auto inkOf = [&](QStandardItem* item) {
        return firstInkColumn(picture, view()->visualRect(shown(item)));
    };
    const int root = inkOf(myRoot());
    const int group = inkOf(myRoot()->child(0));
    ASSERT_GE(root, 0);
    EXPECT_GT(group, root) << "a group's arrow right of its root's";
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        // Past the group's 11-pixel arrow: the sentences start under its name.
        EXPECT_GT(inkOf(myRoot()->child(0)->child(row)), group + 11);
    }
}

TEST_F(SentencePanelTest, ClickTogglesAGroupAfterTheDelayAndADoubleClickCancelsIt)
{
    panel->loadMySentences();
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    QSignalSpy sentences(view(), &CVZFrequentSentenceView::sentenceClick);
    const QModelIndex group = shown(myRoot()->child(0));
    const QPoint groupAt = view()->visualRect(group).center();
    ASSERT_TRUE(view()->isExpanded(group));

    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, groupAt);
    clock.advance(CVZFrequentSentenceView::kClickDelayMs - 1);
    EXPECT_TRUE(view()->isExpanded(group)) << "not before the delay";
    clock.advance(1);
    EXPECT_FALSE(view()->isExpanded(group));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, groupAt);
    clock.advance(CVZFrequentSentenceView::kClickDelayMs);
    EXPECT_TRUE(view()->isExpanded(group));

    // A double click on a group: no toggle, nothing reported.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, groupAt);
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, groupAt);
    clock.advance(1000);
    EXPECT_TRUE(view()->isExpanded(group));
    EXPECT_EQ(sentences.count(), 0);

    // A double click on a sentence reports its content, not its title.
    const QPoint sentenceAt = view()->visualRect(shown(myRoot()->child(0)->child(0))).center();
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, sentenceAt);
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, sentenceAt);
    ASSERT_EQ(sentences.count(), 1);
    EXPECT_EQ(sentences.at(0).at(0).toString(), "您好，请问有什么可以帮您？");
    EXPECT_FALSE(view()->clickPending());
}

TEST_F(SentencePanelTest, CurrentRowTellsWhichActionsFitInOrderAddDeleteModify)
{
    panel->loadMySentences();
    panel->loadPublicSentences(kSentenceSite);
    struct Case
    {
        const char* what;
        QStandardItem* item;
        bool add, del, modify;
    };
    const Case cases[] = {
        {"own root", myRoot(), true, false, false},
        {"own group", myRoot()->child(0), true, true, true},
        {"own sentence", myRoot()->child(0)->child(0), true, true, true},
        {"public root", publicRoot(), false, false, false},
        {"public group", publicRoot()->child(0), false, false, false},
        {"public sentence", publicRoot()->child(0)->child(0), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> order;
        QMetaObject::Connection a =
            QObject::connect(view(), &CVZFrequentSentenceView::signalCandAddSentence,
                             [&](bool on) { order.push_back(std::string("add ") + (on ? "1" : "0")); });
        QMetaObject::Connection d =
            QObject::connect(view(), &CVZFrequentSentenceView::signalCandDelSentence,
                             [&](bool on) { order.push_back(std::string("del ") + (on ? "1" : "0")); });
        QMetaObject::Connection m =
            QObject::connect(view(), &CVZFrequentSentenceView::signalCandModifySentence,
                             [&](bool on) { order.push_back(std::string("mod ") + (on ? "1" : "0")); });
        view()->setCurrentIndex(shown(c.item));
        QObject::disconnect(a);
        QObject::disconnect(d);
        QObject::disconnect(m);
        const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
        EXPECT_EQ(order, std::vector<std::string>(
                             {"add " + flag(c.add), "del " + flag(c.del), "mod " + flag(c.modify)}));
    }
}

TEST_F(SentencePanelTest, CurrentSentenceGivesOwnSentencesOnly)
{
    panel->loadMySentences();
    panel->loadPublicSentences(kSentenceSite);
    int id = 7;
    int group = 7;
    QString text = "kept";
    QString content = "kept";
    view()->setCurrentIndex(shown(myRoot()->child(0)->child(1)));
    view()->currentSentence(id, group, text, content);
    EXPECT_EQ(id, 102);
    EXPECT_EQ(group, 10);
    EXPECT_EQ(text, "稍等") << "the shown text, not the stored (empty) title";
    EXPECT_EQ(content, "稍等");

    id = group = 7;
    view()->setCurrentIndex(shown(publicRoot()->child(0)->child(0)));
    view()->currentSentence(id, group, text, content);
    EXPECT_EQ(id, 7) << "a public sentence leaves the outputs";
    EXPECT_EQ(group, 7);

    view()->setCurrentIndex(shown(myRoot()->child(0)));
    view()->currentSentence(id, group, text, content);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(group, -1);
    EXPECT_TRUE(content.isEmpty());
}

// What a clerk reads in a tool tip: the plain text of rich text, else the text.
QString sentenceTipReadAs(const QString& tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

TEST(SentenceTreeToolTip, ShowsTheContentAfterTheFirstFullStopAsWritten)
{
    struct Case
    {
        const char* what;
        QString content;
        QString read;
    };
    const Case cases[] = {
        {"after the first full stop", "Hello. We open at 9. Bye", " We open at 9. Bye"},
        {"no full stop: whole", "no stop here", "no stop here"},
        {"markup stays text", "x.<b>bold</b> & <i>it</i>", "<b>bold</b> & <i>it</i>"},
        {"Chinese markup stays text", "注意<script>alert(1)</script>", "注意<script>alert(1)</script>"},
        {"entities stay written", "a.&lt;b&gt;", "&lt;b&gt;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            sentenceTipReadAs(CVZFrequentSentenceView::sentenceToolTip(c.content)).remove(QLatin1Char('\n')),
            QString(c.read).remove(QLatin1Char('\n')));
    }
}

TEST_F(SentencePanelTest, ToolTipEventShowsASentencesTipAndNothingForAGroup)
{
    handler->myGroups = {{10, "g", 0, {{1, "t", "Dear.<b>bold</b>"}}}};
    panel->loadMySentences();
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    const QRect row = view()->visualRect(shown(myRoot()->child(0)->child(0)));
    QHelpEvent tip(QEvent::ToolTip, row.center(), view()->viewport()->mapToGlobal(row.center()));
    QCoreApplication::sendEvent(view()->viewport(), &tip);
    EXPECT_TRUE(tip.isAccepted());
    EXPECT_EQ(sentenceTipReadAs(QToolTip::text()), "<b>bold</b>");

    const QRect group = view()->visualRect(shown(myRoot()->child(0)));
    QHelpEvent none(QEvent::ToolTip, group.center(), view()->viewport()->mapToGlobal(group.center()));
    QCoreApplication::sendEvent(view()->viewport(), &none);
    EXPECT_FALSE(none.isAccepted());
}

TEST_F(SentencePanelTest, HostileTextsStayAsTheyCameAndPaint)
{
    handler->myGroups.clear();
    handler->websiteGroups[kSentenceSite].clear();
    int id = 1;
    for (const vztest::SHostileText& hostile : vztest::hostileTexts()) {
        handler->myGroups.push_back(
            {id, hostile.text, 0, {{id * 10, hostile.text, hostile.text}, {id * 10 + 1, "", hostile.text}}});
        handler->websiteGroups[kSentenceSite].push_back(
            {id, hostile.text, 1, {{id * 10, hostile.text, hostile.text}}});
        ++id;
    }
    panel->loadMySentences();
    panel->loadPublicSentences(kSentenceSite);
    for (int row = 0; row < myRoot()->rowCount(); ++row) {
        const QString text = QString::fromUtf8(handler->myGroups[size_t(row)].name.c_str(),
                                               int(handler->myGroups[size_t(row)].name.size()));
        SCOPED_TRACE(vztest::hostileTexts()[size_t(row)].what);
        EXPECT_EQ(myRoot()->child(row)->data(kNameOrContentRole).toString(), text);
        EXPECT_EQ(myRoot()->child(row)->child(0)->data(kSentenceTextRole).toString(), text);
        EXPECT_EQ(publicRoot()->child(row)->child(0)->data(kNameOrContentRole).toString(), text);
    }
    const QImage picture = panel->grab().toImage();
    EXPECT_FALSE(picture.isNull());
}

} // namespace sentences_tree_test
