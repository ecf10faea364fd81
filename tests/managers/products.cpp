// Products against the simulated remote API: the catalogue, a visitor's
// products as the service and the card change them, and the failed update.

#include "managers_env.h"

#include <gtest/gtest.h>

using managertest::FakeModule;
using managertest::RecordingMainWindow;

namespace {

QJsonArray products(std::initializer_list<std::pair<int, const char*>> list)
{
    QJsonArray array;
    for (const auto& entry : list)
        array.append(QJsonObject{{"id", entry.first}, {"name", entry.second}});
    return array;
}

std::vector<std::pair<int, std::string>> flat(const std::vector<CVZProduct>& list)
{
    std::vector<std::pair<int, std::string>> out;
    for (const CVZProduct& product : list)
        out.emplace_back(product.id(), product.name());
    return out;
}

class Products : public managertest::ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        module.dialog = &window;
        products_.setModule(&module);
    }

    FakeModule module;
    RecordingMainWindow window;
    CVZProductDataManagement products_;
    const SVZContactKey visitor{1, 44};
};

TEST_F(Products, CatalogueIsReplacedOnSuccessAndKeptOnFailure)
{
    service().script(
        "CVZBaseProducts__checkoutList",
        {reply({{"this", QJsonObject{}}, {"err", 0}, {"productsList", products({{1, "茶"}, {2, "Tea"}})}}),
         http500()});
    products_.checkoutProduct(77);
    ASSERT_TRUE(waitForLog(module, "onCheckoutProduct"));
    EXPECT_EQ(params(0).value("this").toObject().value("companyid").toInt(), 77);
    EXPECT_EQ(flat(products_.companyProducts()),
              (std::vector<std::pair<int, std::string>>{{1, "茶"}, {2, "Tea"}}));
    products_.checkoutProduct(77);
    ASSERT_TRUE(waitForLog(module, "onCheckoutProduct", 2));
    EXPECT_EQ(module.codeOf("onCheckoutProduct"), 5001);
    EXPECT_EQ(products_.companyProducts().size(), 2u);
}

TEST_F(Products, VisitorProductsFollowTheServiceReply)
{
    service().script(
        "CVZBaseVisitorInfo__checkoutProductList",
        {reply({{"this", QJsonObject{{"visitorid", 44}}}, {"err", 0}, {"productList", products({{5, "A"}})}}),
         reply({{"this", QJsonObject{{"visitorid", 44}}}, {"err", 0}, {"productList", QJsonArray{}}}),
         reply({{"this", QJsonObject{{"visitorid", 45}}}, {"err", 0}, {"productList", QJsonArray{}}})});
    EXPECT_TRUE(products_.getVisitorProducts(visitor).empty());
    EXPECT_FALSE(products_.hasProductEntry(visitor)) << "asking creates no entry";
    products_.checkoutVisitorProduct(visitor);
    ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorProduct"));
    EXPECT_EQ(flat(products_.getVisitorProductsById(44)),
              (std::vector<std::pair<int, std::string>>{{5, "A"}}));
    products_.checkoutVisitorProduct(visitor);
    ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorProduct", 2));
    EXPECT_TRUE(products_.getVisitorProducts(visitor).empty());
    EXPECT_TRUE(products_.hasProductEntry(visitor)) << "emptied, kept";
    products_.checkoutVisitorProduct(SVZContactKey(1, 45));
    ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorProduct", 3));
    EXPECT_FALSE(products_.hasProductEntry(SVZContactKey(1, 45))) << "an empty list creates none";
}

TEST_F(Products, CardEditsAreSentAsAWholeList)
{
    products_.addVisitorProduct(visitor, 5);
    products_.addVisitorProduct(visitor, 6);
    products_.addVisitorProduct(visitor, 5); // already there
    products_.removeVisitorProduct(visitor, 9);
    products_.removeVisitorProduct(SVZContactKey(1, 46), 5);
    EXPECT_EQ(flat(products_.getVisitorProducts(visitor)),
              (std::vector<std::pair<int, std::string>>{{5, ""}, {6, ""}}));
    products_.modifyVisitorProduct(visitor);
    ASSERT_TRUE(waitForLog(module, "onModifyVisitorProduct"));
    const QJsonObject sent = params(0);
    EXPECT_EQ(sent.value("this").toObject().value("visitorid").toInt(), 44);
    const QJsonArray list = sent.value("productList").toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).toObject().value("id").toInt(), 5);
    EXPECT_EQ(list.at(1).toObject().value("id").toInt(), 6);
    EXPECT_TRUE(window.cardFailures.empty());
}

TEST_F(Products, FailedUpdateTellsTheMainWindowWithTheCode)
{
    struct Case
    {
        QJsonObject action;
        int code;
    };
    int round = 0;
    for (const Case& c : {Case{echo(6), 6}, Case{http500(), 5001}, Case{fault(), 5004}}) {
        SCOPED_TRACE(c.code);
        service().script("CVZBaseVisitorInfo__bulksUpdateProducts", {c.action});
        products_.modifyVisitorProduct(visitor); // no products: an empty list
        ASSERT_TRUE(waitForLog(module, "onModifyVisitorProduct", ++round));
        ASSERT_EQ(window.cardFailures.size(), static_cast<size_t>(round));
        EXPECT_EQ(window.cardFailures.back().first, visitor);
        EXPECT_EQ(window.cardFailures.back().second, c.code);
    }
}

} // namespace
