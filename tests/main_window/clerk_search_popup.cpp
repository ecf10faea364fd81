// The clerk search: the pop-up of the clerks whose nick name or name holds
// the typed text (literally, any letter case), its height, the keys that
// steer it, and the clerk it hands to the dialog.
#include "VZClerkSortFilterModel.h"
#include "VZSearchClerkEdit.h"
#include "VZTransferClerkListDataModule.h"

#include "store_fixture.h"
#include "vztest_hostile_visitors.h"

#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TVZClerkRefer namedClerk(int userId, const std::string& name, const std::string& nick, int status = 1)
{
    TVZClerkRefer clerk = vztest::makeClerk(userId, userId + 4000, nick, status);
    clerk->setName(name);
    return clerk;
}

class ClerkSearch : public vztest::StoreTest
{
protected:
    void SetUp() override
    {
        vztest::StoreTest::SetUp();
        model = std::make_unique<CVZTransferClerkListDataModule>();
        model->onAddClerk(namedClerk(1, "李华", "Hua Hua"));
        model->onAddClerk(namedClerk(2, "赵磊", "磊子"));
        model->onAddClerk(namedClerk(3, "Anna.Lee", "anna"));
        model->onAddClerk(namedClerk(4, "Bob*", ""));
        model->onAddClerk(namedClerk(5, "孙丽", "丽丽 (hua)"));
        edit = std::make_unique<CVZSearchClerkEdit>();
        edit->setFixedWidth(230);
        edit->setClerkModel(model.get());
        edit->show();
    }
    void TearDown() override
    {
        edit.reset();
        model.reset();
        vztest::StoreTest::TearDown();
    }

    // User ids of the pop-up's rows, in order.
    std::vector<int> shown() const
    {
        std::vector<int> ids;
        QAbstractItemModel* rows = edit->popup()->model();
        for (int row = 0; row < rows->rowCount(); ++row)
            ids.push_back(rows->index(row, 0).data(RoleClerkUserId).toInt());
        return ids;
    }

    std::unique_ptr<CVZTransferClerkListDataModule> model;
    std::unique_ptr<CVZSearchClerkEdit> edit;
};

TEST_F(ClerkSearch, TheTextIsFoundInTheNickNameOrTheNameLiterallyAndInAnyCase)
{
    struct Case
    {
        const char* what;
        const char* text;
        std::vector<int> ids;
    };
    const std::vector<Case> cases = {
        {"part of a nick name in other case", "HUA", {1, 5}},
        {"by name only", "赵", {2}},
        {"a name whose nick name does not hold it", "lee", {3}},
        {"a dot is a dot", ".", {3}},
        {"an asterisk is an asterisk", "*", {4}},
        {"brackets are text", "(hua)", {5}},
        {"no match", "王", {}},
        {"a pattern that would match everything as an expression", ".*", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(shown(), c.ids);
        EXPECT_EQ(edit->popup()->isVisible(), !c.ids.empty());
    }
}

TEST_F(ClerkSearch, ThePopupIsSizedForItsRowsUpToEightAndSitsUnderTheField)
{
    edit->setText("a");
    ASSERT_EQ(shown().size(), 3u); // Hua Hua, Anna.Lee, 丽丽 (hua)
    EXPECT_EQ(edit->popup()->height(), 84);
    EXPECT_EQ(edit->popup()->width(), edit->width());
    EXPECT_EQ(edit->popup()->pos(), edit->mapToGlobal(QPoint(0, edit->height() + 1)));

    struct Case
    {
        const char* name;
        int count;
        int height;
    };
    const Case cases[] = {{"Seven", 7, 7 * 26 + 6}, {"Eight", 8, 214}, {"Twelve", 12, 214}, {"One", 1, 32}};
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.count; ++i)
            model->onAddClerk(namedClerk(id++, std::string(c.name) + " " + std::to_string(i), "n"));
        edit->setText(QString::fromLatin1(c.name));
        ASSERT_EQ(shown().size(), static_cast<size_t>(c.count));
        EXPECT_EQ(edit->popup()->height(), c.height);
    }
}

TEST_F(ClerkSearch, UpAndDownWrapAroundTheRows)
{
    edit->setText("hua");
    ASSERT_EQ(shown(), (std::vector<int>{1, 5}));
    QListView* popup = edit->popup();
    QTest::keyClick(edit.get(), Qt::Key_Up);
    EXPECT_EQ(popup->currentIndex().row(), 1) << "no row: Up goes to the last";
    QTest::keyClick(edit.get(), Qt::Key_Down);
    EXPECT_EQ(popup->currentIndex().row(), 0) << "Down from the last goes to the first";
    QTest::keyClick(edit.get(), Qt::Key_Up);
    EXPECT_EQ(popup->currentIndex().row(), 1) << "Up from the first goes to the last";
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(edit->text(), "hua");
}

TEST_F(ClerkSearch, ReturnChoosesTheCurrentRowOnlyAndEscapeHides)
{
    QSignalSpy chosen(edit.get(), &CVZSearchClerkEdit::sigSelectIndex);
    edit->setText("hua");
    QTest::keyClick(edit.get(), Qt::Key_Return);
    EXPECT_TRUE(chosen.isEmpty()) << "no current row: nothing";
    EXPECT_TRUE(edit->popup()->isVisible());

    QTest::keyClick(edit.get(), Qt::Key_Down);
    QTest::keyClick(edit.get(), Qt::Key_Down);
    QTest::keyClick(edit.get(), Qt::Key_Enter);
    ASSERT_EQ(chosen.count(), 1);
    const QModelIndex index = chosen.at(0).at(0).value<QModelIndex>();
    EXPECT_EQ(index.model(), model.get()) << "an index of the clerk model, not of the filter";
    EXPECT_EQ(index.data(RoleClerkUserId).toInt(), 5);
    EXPECT_EQ(edit->text(), QString::fromUtf8("孙丽"));
    EXPECT_FALSE(edit->popup()->isVisible());

    edit->setText("anna");
    ASSERT_TRUE(edit->popup()->isVisible());
    QTest::keyClick(edit.get(), Qt::Key_Escape);
    EXPECT_FALSE(edit->popup()->isVisible());
    EXPECT_EQ(edit->text(), "anna");
}

TEST_F(ClerkSearch, ClickingARowChoosesItAndEmptyingTheFieldClearsTheChoice)
{
    QSignalSpy chosen(edit.get(), &CVZSearchClerkEdit::sigSelectIndex);
    QSignalSpy cleared(edit.get(), &CVZSearchClerkEdit::sigClearSelectIndex);
    edit->setText("磊");
    QListView* popup = edit->popup();
    const QModelIndex row = popup->model()->index(0, 0);
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, Qt::NoModifier, popup->visualRect(row).center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<QModelIndex>().data(RoleClerkUserId).toInt(), 2);
    EXPECT_EQ(edit->text(), QString::fromUtf8("赵磊"));

    edit->clear();
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(ClerkSearch, HostileNamesAreMatchedAsTextAndChosenAsWritten)
{
    int id = 100;
    for (const vztest::SHostileText& hostile : vztest::hostileTexts())
        model->onAddClerk(namedClerk(id++, hostile.text, "h"));
    edit->setText("<script>");
    ASSERT_EQ(shown(), std::vector<int>{100});
    edit->setText("%1%2");
    ASSERT_EQ(shown().size(), 1u);
    QSignalSpy chosen(edit.get(), &CVZSearchClerkEdit::sigSelectIndex);
    edit->onCompleteTextIndex(edit->popup()->model()->index(0, 0));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(edit->text(), QString::fromUtf8("%1%2%3 %L1 %n"));
}

} // namespace
