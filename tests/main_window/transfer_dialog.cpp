// The transfer dialog: its list in state order, the search that selects in
// it, the four checks of "转交" in their order with their boxes, the reason's
// bound, and what the caller reads back after an accepted dialog.
#include "VZButton.h"
#include "VZCompanyClerkManagement.h"
#include "VZModalRunner.h"
#include "VZSearchClerkEdit.h"
#include "VZSkinnedMessageBox.h"
#include "VZTitleBar.h"
#include "VZTransferClerkListDataModule.h"
#include "VZTransferWidget.h"

#include "store_fixture.h"
#include "vztest_button_band.h"
#include "vztest_hostile_visitors.h"
#include "vztest_pump.h"

#include <QLabel>
#include <QListView>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSelf = 5001;

// A core without a list address (each request fails at once) that knows the
// signed-in clerk.
class SelfCore : public IVZClerkListCore
{
public:
    std::string clerkListUrl() override { return std::string(); }
    int addOrUpdateClerk(TVZClerkRefer) override { return 0; }
    CVZContact::SVZContactKey signedInUserKey() override { return {CVZContact::KindClerk, kSelf}; }
};

// The process-wide list keeps the clerks of every test: each test uses ids of
// its own and looks only at them.
class TransferDialog : public vztest::StoreTest
{
protected:
    void SetUp() override
    {
        management = CVZCompanyClerkManagement::instance();
        vztest::StoreTest::SetUp();
        management->setCore(&core);
        runnerScope = std::make_unique<CVZModalRunnerScope>(runner);
    }
    void TearDown() override
    {
        dialog.reset();
        runnerScope.reset();
        management->setCore(nullptr);
        vztest::StoreTest::TearDown();
    }

    void addClerk(int userId, int status, const std::string& name = "客服", const std::string& nick = "kf")
    {
        TVZClerkRefer clerk = vztest::makeClerk(userId, userId + 1000, nick, status);
        clerk->setName(name);
        management->clerkListModel()->onAddClerk(clerk);
        ids.push_back(userId);
    }

    void open()
    {
        dialog = std::make_unique<CVZTransferWidget>(301);
        dialog->show();
    }

    // The ids of this test in the order the dialog lists them.
    std::vector<int> listOrder() const
    {
        std::vector<int> order;
        QAbstractItemModel* rows = dialog->clerkListView()->model();
        for (int row = 0; row < rows->rowCount(); ++row) {
            const int id = rows->index(row, 0).data(RoleClerkUserId).toInt();
            if (std::find(ids.begin(), ids.end(), id) != ids.end())
                order.push_back(id);
        }
        return order;
    }

    void select(int userId)
    {
        QAbstractItemModel* rows = dialog->clerkListView()->model();
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->index(row, 0).data(RoleClerkUserId).toInt() == userId) {
                dialog->clerkListView()->setCurrentIndex(rows->index(row, 0));
                return;
            }
        }
        ADD_FAILURE() << "clerk " << userId << " is not listed";
    }

    CVZCompanyClerkManagement* management = nullptr;
    SelfCore core;
    CVZScriptedModalRunner runner;
    std::unique_ptr<CVZModalRunnerScope> runnerScope;
    std::unique_ptr<CVZTransferWidget> dialog;
    std::vector<int> ids;
};

TEST_F(TransferDialog, TheListAndTheReasonBoxStandClearOfTheButtonBand)
{
    open();
    EXPECT_EQ(vztest::widgetsIntoButtonBand(*dialog, nullptr, dialog->titleBar()),
              std::vector<std::string>());
}

TEST_F(TransferDialog, OnlineClerksComeFirstAndOfflineLastInTheOrderTheyCame)
{
    addClerk(101, 0);
    addClerk(102, 3);
    addClerk(103, 1);
    addClerk(104, 9);
    addClerk(105, 2);
    addClerk(106, 1);
    addClerk(107, 0);
    open();
    EXPECT_EQ(listOrder(), (std::vector<int>{103, 106, 105, 102, 104, 101, 107}));

    // A state that changes while the dialog is open moves the clerk.
    TVZClerkRefer changed = vztest::makeClerk(101, 1101, "kf", 1);
    management->clerkListModel()->onClerkStatusChange(changed, 0);
    EXPECT_EQ(listOrder(), (std::vector<int>{101, 103, 106, 105, 102, 104, 107}));
    EXPECT_EQ(management->clerkListModel()->onClerkStatusChange(changed, 1), 1) << "no change";
}

TEST_F(TransferDialog, TheClerksOwnAccountIsNotOfferedInTheListNorInTheSearch)
{
    addClerk(401, 1, "自己人甲", "own401");
    addClerk(kSelf, 1, "自己人乙", "own5001");
    addClerk(402, 0, "自己人丙", "own402");
    open();
    EXPECT_EQ(listOrder(), (std::vector<int>{401, 402}));

    CVZSearchClerkEdit* search = dialog->searchEdit();
    search->setText(QString::fromUtf8("自己人"));
    std::vector<int> found;
    QAbstractItemModel* rows = search->popup()->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        found.push_back(rows->index(row, 0).data(RoleClerkUserId).toInt());
    EXPECT_EQ(found, (std::vector<int>{401, 402}));
}

TEST_F(TransferDialog, EachCheckOfTransferRefusesWithItsBoxInItsOrder)
{
    addClerk(kSelf, 0);
    addClerk(201, 0);
    addClerk(202, 1);
    addClerk(203, 9);
    const QString tooLong(1001, QChar(0x5B57));
    struct Case
    {
        const char* what;
        int selected; // 0: none
        QString reason;
        const char* refusal; // nullptr: accepted
    };
    const Case cases[] = {
        {"nothing selected, reason too long", 0, tooLong, CVZTransferWidget::kNoClerkSelected},
        {"an offline clerk, reason too long", 201, tooLong, CVZTransferWidget::kClerkOffline},
        {"an online clerk, reason too long", 202, tooLong, CVZTransferWidget::kReasonTooLong},
        {"an online clerk, 1000 characters", 202, QString(1000, QChar(0x5B57)), nullptr},
        {"a clerk of an unknown state, no reason", 203, QString(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        if (c.selected != 0)
            select(c.selected);
        dialog->reasonEdit()->setPlainText(c.reason);
        runner.records.clear();
        bool okOnly = false;
        runner.answer([&](QDialog& box) {
            auto& message = static_cast<CVZMessageBox&>(box);
            okOnly = !message.okButton()->isHidden() && message.cancelButton()->isHidden();
            return 1;
        });
        dialog->transferButton()->click();
        if (c.refusal == nullptr) {
            EXPECT_TRUE(runner.records.empty());
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            continue;
        }
        ASSERT_EQ(runner.records.size(), 1u);
        EXPECT_EQ(runner.records[0].className, "CVZMessageBox");
        ASSERT_EQ(runner.records[0].texts.size(), 2);
        EXPECT_TRUE(runner.records[0].texts[0].contains(QString::fromUtf8("提示"))) << "the title";
        EXPECT_EQ(runner.records[0].texts[1], QString::fromUtf8(c.refusal));
        EXPECT_TRUE(okOnly);
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
    }
}

TEST_F(TransferDialog, TheChosenClerkAndTheReasonAreReadBackAfterAnAcceptedExec)
{
    addClerk(301, 1, "李华", "华华");
    addClerk(302, 2, "赵磊", "磊子");
    open();
    EXPECT_EQ(dialog->selectedClerkKey(), CVZContact::SVZContactKey()) << "nothing selected yet";
    runner.answer([&](QDialog&) {
        select(302);
        dialog->reasonEdit()->setPlainText(QString::fromUtf8("客户要求售后\n第二行"));
        dialog->transferButton()->click();
        return dialog->result();
    });
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    ASSERT_EQ(runner.records.size(), 1u);
    EXPECT_EQ(runner.records[0].className, "CVZTransferWidget");
    EXPECT_EQ(runner.records[0].title, QString::fromUtf8("转接客服"));
    EXPECT_EQ(runner.records[0].width, 495);
    EXPECT_EQ(runner.records[0].height, 385);
    EXPECT_EQ(dialog->selectedClerkKey(), CVZContact::SVZContactKey(CVZContact::KindClerk, 302));
    EXPECT_EQ(dialog->reason(), QString::fromUtf8("客户要求售后\n第二行"));
    EXPECT_EQ(dialog->selectedClerkName(), "");
}

TEST_F(TransferDialog, CancelAndTheTitleBarsCloseRejectTheDialog)
{
    addClerk(401, 1);
    open();
    select(401);
    dialog->cancelButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    open();
    select(401);
    emit dialog->titleBar()->closeWindow();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(runner.records.empty());
}

TEST_F(TransferDialog, AClerkChosenInTheSearchIsSelectedInTheListAndEmptyingTheSearchClearsIt)
{
    for (int i = 0; i < 40; ++i)
        addClerk(500 + i, 1, "同事" + std::to_string(i), "n" + std::to_string(i));
    addClerk(600, 3, "王小明", "Ming");
    open();
    CVZSearchClerkEdit* search = dialog->searchEdit();
    search->setText("MING");
    ASSERT_TRUE(search->popup()->isVisible());
    search->onCompleteTextIndex(search->popup()->model()->index(0, 0));
    EXPECT_EQ(dialog->selectedClerkKey(), CVZContact::SVZContactKey(CVZContact::KindClerk, 600));
    const QModelIndex current = dialog->clerkListView()->currentIndex();
    EXPECT_TRUE(dialog->clerkListView()->selectionModel()->isSelected(current));
    EXPECT_TRUE(
        dialog->clerkListView()->viewport()->rect().intersects(dialog->clerkListView()->visualRect(current)))
        << "scrolled into view";

    search->clear();
    EXPECT_EQ(dialog->selectedClerkKey(), CVZContact::SVZContactKey());
    EXPECT_FALSE(dialog->clerkListView()->selectionModel()->hasSelection());
}

TEST_F(TransferDialog, AListThatCannotBeFetchedIsSaidInTheDialog)
{
    open();
    EXPECT_TRUE(vztest::pumpUntil([&] { return dialog->listFailedLabel()->isVisible(); }));
    EXPECT_EQ(dialog->listFailedLabel()->text(), QString::fromUtf8(CVZTransferWidget::kListFailed));
    emit management->clerkListLoaded();
    EXPECT_FALSE(dialog->listFailedLabel()->isVisible());
}

TEST_F(TransferDialog, HostileNamesStayTextInTheToolTips)
{
    int id = 700;
    for (const vztest::SHostileText& hostile : vztest::hostileTexts())
        addClerk(id++, 1, hostile.text, hostile.text);
    open();
    CVZTransferClerkListDataModule* model = management->clerkListModel();
    const QModelIndex markup = model->indexOfKey({CVZContact::KindClerk, 700});
    const QString tip = vztest::shownToolTip(markup.data(Qt::ToolTipRole).toString());
    EXPECT_TRUE(tip.contains("<b>x</b><script>alert(1)</script>")) << tip.toStdString();
    EXPECT_TRUE(tip.startsWith(QString::fromUtf8("姓名:"))) << tip.toStdString();
    for (int i = 700; i < id; ++i) {
        const QString shown = vztest::shownToolTip(
            model->indexOfKey({CVZContact::KindClerk, i}).data(Qt::ToolTipRole).toString());
        EXPECT_EQ(shown.count(QString::fromUtf8("昵称:")), 1) << i;
    }
}

} // namespace
