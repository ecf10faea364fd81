// The two-button row editor and the list model of web sites.
#include "VZDelegateEditerWidget.h"
#include "VZWebsiteModel.h"

#include "one_line_check.h"
#include "store_fixture.h"
#include "vztest_hostile_visitors.h"

#include <QAbstractItemModelTester>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace row_editor_test {

using vztest::makeVisitor;
using vztest::makeWebsite;

TEST(RowEditor, TwoFlatLinkColouredButtonsSideBySide)
{
    QWidget parent;
    CVZDelegateEditerWidget* editor = createDelegateEditerWidget(&parent);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parent(), &parent);
    EXPECT_EQ(editor->action(), CVZDelegateEditerWidget::ActionNone);

    EXPECT_EQ(editor->inviteButton()->text(), QStringLiteral("邀请"));
    EXPECT_EQ(editor->chatButton()->text(), QStringLiteral("对话"));
    for (QPushButton* button : {editor->inviteButton(), editor->chatButton()}) {
        EXPECT_TRUE(button->isFlat());
        EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(0, 102, 204));
    }
    auto* layout = qobject_cast<QHBoxLayout*>(editor->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->spacing(), 5);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(layout->indexOf(editor->inviteButton()), 0);
    EXPECT_EQ(layout->indexOf(editor->chatButton()), 1);
}

TEST(RowEditor, EachButtonRecordsItsAction)
{
    CVZDelegateEditerWidget editor;
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QTest::mouseClick(editor.inviteButton(), Qt::LeftButton);
    EXPECT_EQ(editor.action(), CVZDelegateEditerWidget::ActionInvite);
    EXPECT_EQ(editor.action(), 2);
    QTest::mouseClick(editor.chatButton(), Qt::LeftButton);
    EXPECT_EQ(editor.action(), CVZDelegateEditerWidget::ActionChat);
    EXPECT_EQ(editor.action(), 1);
}

TEST(RowEditor, TheVisitorDecidesWhichOneButtonShows)
{
    struct Case
    {
        const char* what;
        int checkedFlag;
        bool chat;
    };
    const Case cases[] = {
        {"a direct chat allowed", 1, true},
        {"no direct chat", 0, false},
        {"an unknown flag", 7, false},
    };
    CVZDelegateEditerWidget editor;
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TVZVisitorRefer visitor = makeVisitor(1);
        visitor->setCheckedFlag(c.checkedFlag);
        editor.setVisitor(visitor);
        EXPECT_EQ(editor.chatButton()->isVisible(), c.chat);
        EXPECT_EQ(editor.inviteButton()->isVisible(), !c.chat);
    }
}

TEST(WebsiteModel, ListsTheSiteNamesAndNothingElse)
{
    CVZWebsiteModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(model.rowCount(), 0) << "empty at construction";

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setWebsites({makeWebsite(10, "商城"), makeWebsite(20, "Blog"), makeWebsite(30, "")});
    EXPECT_EQ(resets.size(), 1);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0)).toString(), QStringLiteral("商城"));
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("Blog"));
    EXPECT_EQ(model.data(model.index(2)).toString(), QString());
    EXPECT_FALSE(model.data(model.index(0), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.data(model.index(0), Qt::UserRole + 2).isValid());
    EXPECT_FALSE(model.data(QModelIndex()).isValid());
    EXPECT_EQ(model.rowCount(model.index(0)), 0) << "a list has no children";

    model.setWebsites({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(WebsiteModel, HostileSiteNamesAreOneLineOfText)
{
    CVZWebsiteModel model;
    std::vector<TVZWebsiteRefer> sites;
    int id = 1;
    for (const vztest::SHostileText& hostile : vztest::hostileTexts())
        sites.push_back(makeWebsite(id++, hostile.text));
    model.setWebsites(sites);
    ASSERT_EQ(model.rowCount(), static_cast<int>(vztest::hostileTexts().size()));
    EXPECT_EQ(model.data(model.index(0)).toString(), QStringLiteral("<b>x</b><script>alert(1)</script>"));
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(vztest::hostileTexts()[static_cast<size_t>(row)].what);
        EXPECT_TRUE(vztest::isOneLineOfText(model.data(model.index(row)).toString()));
    }
}

} // namespace row_editor_test
