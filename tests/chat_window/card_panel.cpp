// The chat panel's side of the visitor card: it opens for the shown visitor
// only, asks the core for the card, lets the core's answer for that visitor
// (and no other) fill it while it runs, and saves what the clerk confirmed
// for the visitor it was opened for. The card goes with the panel.
#include "chat_fixture.h"

#include "VZAttentionProductPanel.h"
#include "VZProductListModel.h"
#include "VZVisitorCardWidget.h"

#include <QLineEdit>
#include <QPointer>

namespace {

constexpr int kCardShownId = 61;
constexpr int kCardOtherId = 62;

CVZProduct panelCardProduct(int id, const std::string& name)
{
    CVZProduct product;
    product.setId(id);
    product.setName(name);
    return product;
}

class CardPanel : public vztest::ChatPanelTest
{
protected:
    void SetUp() override
    {
        ChatPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        shown = addVisitor(kCardShownId, 2, "Tom");
        shown->setMobilePhone("13900000000");
        shown->setEmail("tom@example.com");
        shown->setRemarks("回头客");
        other = addVisitor(kCardOtherId, 2, "Ann");
        handler->companyProducts = {panelCardProduct(1, "空调"), panelCardProduct(2, "冰箱")};
        handler->visitorProducts[kCardShownId] = {panelCardProduct(2, "冰箱")};
    }

    static CVZVisitorCardWidget& asCard(QDialog& box) { return static_cast<CVZVisitorCardWidget&>(box); }

    TVZVisitorRefer shown;
    TVZVisitorRefer other;
};

TEST_F(CardPanel, OpensForTheShownVisitorAndSavesWhatTheClerkConfirmed)
{
    openChatWith(shown);
    boxes.answer([this](QDialog& box) {
        CVZVisitorCardWidget& card = asCard(box);
        EXPECT_EQ(card.visitorName(), QString()) << "empty until the core answers";
        panel->setVisitorCard(CVZVisitorCardWidget::CardReplyOk, shown);
        EXPECT_EQ(card.visitorName(), QStringLiteral("Tom"));
        EXPECT_EQ(card.remarks(), QStringLiteral("回头客"));
        CVZProductListModel* model = card.productPanel()->model();
        EXPECT_EQ(model->rowCount(), 2);
        model->setData(model->index(0), Qt::Checked, Qt::CheckStateRole);
        card.editor(CVZVisitorCardWidget::FieldQq)->setText(QStringLiteral("12345"));
        card.editor(CVZVisitorCardWidget::FieldTelephone)->setText(QStringLiteral(" 010-88886666 "));
        card.onOkBtnClicked();
        return card.result();
    });
    panel->onShowVisitorCard();

    ASSERT_EQ(boxes.records.size(), 1u) << "no failure box";
    EXPECT_EQ(boxes.records[0].className, QStringLiteral("CVZVisitorCardWidget"));
    ASSERT_EQ(handler->cardRequests.size(), 1u);
    EXPECT_EQ(handler->cardRequests[0], visitorKey(kCardShownId));
    ASSERT_EQ(handler->savedCards.size(), 1u);
    const vztest::RecordingMainHandler::SavedCard& saved = handler->savedCards[0];
    EXPECT_EQ(saved.visitor, visitorKey(kCardShownId));
    // Name, telephone, mobile, fax, QQ, MSN, e-mail, address, company, remarks.
    EXPECT_EQ(saved.texts, std::vector<std::string>({"Tom", "010-88886666", "13900000000", "", "12345", "",
                                                     "tom@example.com", "", "", "回头客"}));
    EXPECT_EQ(saved.productIds, std::vector<int>({2, 1}));
}

TEST_F(CardPanel, CancelSavesNothingAndTheNextOpeningStartsEmpty)
{
    openChatWith(shown);
    boxes.answer([](QDialog& box) {
        asCard(box).editor(CVZVisitorCardWidget::FieldName)->setText(QStringLiteral("半途"));
        return 0;
    });
    panel->onShowVisitorCard();
    EXPECT_TRUE(handler->savedCards.empty());
    ASSERT_NE(panel->visitorCard(), nullptr);
    EXPECT_EQ(panel->visitorCard()->visitorName(), QStringLiteral("半途")) << "kept until the next opening";

    openChatWith(other);
    boxes.answer([this](QDialog& box) {
        EXPECT_EQ(&box, panel->visitorCard()) << "one card, reused";
        EXPECT_EQ(asCard(box).visitorName(), QString()) << "nothing of the previous visitor";
        return 0;
    });
    panel->onShowVisitorCard();
    EXPECT_EQ(handler->cardRequests.size(), 2u);
    EXPECT_TRUE(handler->savedCards.empty());
}

TEST_F(CardPanel, WithoutAShownVisitorNothingOpens)
{
    panel->onShowVisitorCard();
    EXPECT_TRUE(boxes.records.empty());
    EXPECT_TRUE(handler->cardRequests.empty());
    EXPECT_EQ(panel->visitorCard(), nullptr);
}

TEST_F(CardPanel, OnlyTheAnswerForTheOpenCardsVisitorReachesIt)
{
    openChatWith(shown);
    boxes.answer([this](QDialog& box) {
        CVZVisitorCardWidget& card = asCard(box);
        // An earlier opening's answer about another visitor.
        panel->setVisitorCard(CVZVisitorCardWidget::CardReplyOk, other);
        EXPECT_EQ(card.visitorName(), QString());
        EXPECT_EQ(card.productPanel()->model()->rowCount(), 0);
        // The core shows another chat while the card is open.
        openChatWith(other);
        panel->setVisitorCard(CVZVisitorCardWidget::CardReplyOk, shown);
        EXPECT_EQ(card.visitorName(), QStringLiteral("Tom"));
        card.onOkBtnClicked();
        return card.result();
    });
    panel->onShowVisitorCard();
    ASSERT_EQ(handler->savedCards.size(), 1u);
    EXPECT_EQ(handler->savedCards[0].visitor, visitorKey(kCardShownId)) << "saved for whom it was opened";
    EXPECT_EQ(handler->savedCards[0].texts[0], "Tom");

    // Closed: a late answer changes nothing.
    shown->setName("Late");
    panel->setVisitorCard(CVZVisitorCardWidget::CardReplyOk, shown);
    EXPECT_EQ(panel->visitorCard()->visitorName(), QStringLiteral("Tom"));
}

TEST_F(CardPanel, AFailedAnswerLeavesTheCardEmptyAndItCannotBeSavedEmpty)
{
    openChatWith(shown);
    boxes.answer([this](QDialog& box) {
        CVZVisitorCardWidget& card = asCard(box);
        panel->setVisitorCard(7, TVZVisitorRefer());
        EXPECT_EQ(card.visitorName(), QString());
        card.onOkBtnClicked(); // the failure box takes the default answer
        return card.result();
    });
    panel->onShowVisitorCard();
    ASSERT_EQ(boxes.records.size(), 2u);
    EXPECT_TRUE(boxes.records[0].texts.contains(QStringLiteral("姓名不能为空!")));
    EXPECT_TRUE(handler->savedCards.empty());
}

TEST_F(CardPanel, TheCardGoesWithItsPanel)
{
    openChatWith(shown);
    boxes.answer(0);
    panel->onShowVisitorCard();
    const QPointer<CVZVisitorCardWidget> card = panel->visitorCard();
    ASSERT_FALSE(card.isNull());
    EXPECT_TRUE(card->isWindow()) << "its own window, not a part of the panel";
    window.reset();
    EXPECT_TRUE(card.isNull());
}

} // namespace
