// What the visitor card asks of the core through the main window's handler:
// the company's products with those stored for the visitor, and the saving
// of a confirmed card, which replaces the visitor's products and sends the
// card to the service.
#include "VZClerkWorkManagerSet.h"
#include "VZOnlineClerkClient.h"
#include "VZOnlineClerkMainDialogHandler.h"
#include "VZOnlineClerkModule.h"

#include "../managers/recording_main_dialog.h"
#include "../remote_api/rpc_service.h"
#include "vztest_pump.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

vzuibase::CVZDialogBase* makeCardServicesWindow()
{
    return new NameRecordingMainDialog;
}

class CardServices : public vztest::RpcServiceTest
{
protected:
    void SetUp() override
    {
        RpcServiceTest::SetUp();
        vzuibase::registerCreator(typeid(CVZOnlineClerkMainDialogBase), &makeCardServicesWindow);
        client = std::make_unique<CVZOnlineClerkClient>();
        module = &client->clerkModule();
        auto owned = std::make_unique<CVZClerkWorkManagers>(module);
        managers = owned.get();
        module->setWorkManagers(std::move(owned));
        module->setTokenKey("token-1");
        ASSERT_EQ(client->createMainDialog(), 0);
        window = client->mainDialog();
        ASSERT_NE(window, nullptr);
        managers->setMainDialog(window);
    }
    void TearDown() override
    {
        RpcServiceTest::TearDown();
        managers->setMainDialog(nullptr);
        delete window;
        client.reset();
        vzuibase::registerCreator(typeid(CVZOnlineClerkMainDialogBase), nullptr);
    }

    IVZOnlineClerkMainDialogHandler* handler()
    {
        return dynamic_cast<IVZOnlineClerkMainDialogHandler*>(window->handler());
    }
    bool settled()
    {
        return vztest::pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; },
                                 vztest::kRpcReplyWaitMs);
    }
    static std::vector<int> ids(const std::vector<CVZProduct>& products)
    {
        std::vector<int> out;
        for (const CVZProduct& product : products)
            out.push_back(product.id());
        return out;
    }

    std::unique_ptr<CVZOnlineClerkClient> client;
    CVZOnlineClerkModule* module = nullptr;
    CVZClerkWorkManagers* managers = nullptr;
    CVZOnlineClerkMainDialogBase* window = nullptr;
};

TEST_F(CardServices, TheVisitorsProductsComeOnlyWithTheCompanysList)
{
    ASSERT_NE(handler(), nullptr);
    const SVZContactKey key(CVZContact::KindVisitor, 520);
    managers->products().addVisitorProduct(key, 802);
    std::vector<CVZProduct> company;
    std::vector<CVZProduct> visitor;
    EXPECT_EQ(handler()->visitorCardProducts(key.id, company, visitor), 0);
    EXPECT_TRUE(company.empty()) << "the company's list has not arrived";
    EXPECT_TRUE(visitor.empty());

    service().script(
        "CVZBaseProducts__checkoutList",
        QJsonArray{QJsonObject{
            {"kind", "reply"},
            {"value", QJsonObject{{"productsList", QJsonArray{QJsonObject{{"id", 801}, {"name", "空调"}},
                                                              QJsonObject{{"id", 802}, {"name", "冰箱"}}}},
                                  {"err", 0}}}}});
    managers->products().checkoutProduct(module->companyId());
    ASSERT_TRUE(
        vztest::pumpUntil([this] { return !client->companyProducts().empty(); }, vztest::kRpcReplyWaitMs));
    ASSERT_TRUE(settled());

    EXPECT_EQ(handler()->visitorCardProducts(key.id, company, visitor), 0);
    EXPECT_EQ(ids(company), std::vector<int>({801, 802}));
    ASSERT_EQ(company.size(), 2u);
    EXPECT_EQ(company[0].name(), "空调");
    EXPECT_EQ(ids(visitor), std::vector<int>({802}));
}

TEST_F(CardServices, SavingTheCardReplacesTheVisitorsProductsAndSendsTheCard)
{
    TVZVisitorRefer listed;
    listed->setKey(CVZContact::KindVisitor, 521);
    listed->setName("旧名");
    listed->setWebsiteId(301);
    managers->visitors().addVisitor(listed);
    ASSERT_TRUE(settled());
    service().reset();
    const SVZContactKey key(CVZContact::KindVisitor, 521);
    managers->products().addVisitorProduct(key, 801);
    managers->products().addVisitorProduct(key, 803);

    CVZProduct chosen;
    chosen.setId(802);
    EXPECT_EQ(handler()->saveVisitorCard(key, "新名", "010-12345678", "13912345678", "", "12345", "",
                                         "a@b.cn", "北京", "公司", "备注", {chosen}),
              0);
    EXPECT_EQ(ids(client->visitorProducts(key.id)), std::vector<int>({802}));
    EXPECT_EQ(managers->findVisitor(key)->name(), "新名");
    EXPECT_EQ(managers->findVisitor(key)->telephone(), "010-12345678");
    ASSERT_TRUE(settled());
    bool sent = false;
    for (const auto& call : service().calls()) {
        const QJsonObject object = call.toObject();
        if (object.value("method").toString() != "CVZBaseVisitorInfo__Alter")
            continue;
        const QJsonObject card = object.value("params").toArray().at(0).toObject().value("this").toObject();
        EXPECT_EQ(card.value("visitorid").toInt(), 521);
        EXPECT_EQ(card.value("name").toString(), QStringLiteral("新名"));
        EXPECT_EQ(card.value("remarks").toString(), QStringLiteral("备注"));
        sent = true;
    }
    EXPECT_TRUE(sent);
}

TEST(CardServicesWithoutCore, NoProductsAndNothingSaved)
{
    CVZOnlineClerkMainDialogHandler handler;
    std::vector<CVZProduct> company(1);
    std::vector<CVZProduct> visitor;
    EXPECT_EQ(handler.visitorCardProducts(520, company, visitor), -1);
    EXPECT_EQ(handler.saveVisitorCard(SVZContactKey(CVZContact::KindVisitor, 520), "n", "", "", "", "", "",
                                      "", "", "", "", {}),
              -1);
}

} // namespace
