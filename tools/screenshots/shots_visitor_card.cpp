// Shots of the visitor card: empty, as it opens before the core's answer,
// and filled with a visitor's data and the company's products, some checked.
#include "ScreenshotRegistry.h"

#include "VZAttentionProductPanel.h"
#include "VZVisitorCardWidget.h"

#include <QApplication>

namespace {

CVZProduct cardShotProduct(int id, const char* name)
{
    CVZProduct product;
    product.setId(id);
    product.setName(name);
    return product;
}

} // namespace

KWZKF_SCREENSHOT(visitor_card_empty)
{
    auto card = std::make_unique<CVZVisitorCardWidget>();
    card->clear();
    return card;
}

KWZKF_SCREENSHOT(visitor_card_filled)
{
    auto card = std::make_unique<CVZVisitorCardWidget>();
    card->clear();
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, 7301);
    visitor->setName("王小姐");
    visitor->setMobilePhone("13912345678");
    visitor->setTelephone("010-62345678");
    visitor->setFaxNumber("010-62345679");
    visitor->setQq("87654321");
    visitor->setMsn("wang.xj@hotmail.com");
    visitor->setEmail("wang.xj@example.com.cn");
    visitor->setCompany("北京星河商贸有限公司");
    visitor->setAddress("北京市海淀区中关村大街27号");
    visitor->setRemarks("老客户，关注空调和冰箱的团购价格，周三下午回电。");
    card->setVisitorCard(CVZVisitorCardWidget::CardReplyOk, visitor);
    card->productPanel()->setProducts(
        {cardShotProduct(1, "变频空调 KF-35GW"), cardShotProduct(2, "双开门冰箱 BCD-450"),
         cardShotProduct(3, "滚筒洗衣机 8kg"), cardShotProduct(4, "家用净水器"),
         cardShotProduct(5, "空气净化器"), cardShotProduct(6, "电热水器 60L")},
        {cardShotProduct(1, "变频空调 KF-35GW"), cardShotProduct(2, "双开门冰箱 BCD-450")});
    QApplication::processEvents();
    return card;
}
