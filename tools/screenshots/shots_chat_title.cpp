// Shots of the chat head: a visitor in conversation who came from a search,
// the same visitor blocked (the unblock button shown), an offline visitor
// with the buttons disabled, and the head with no visitor.
#include "ScreenshotRegistry.h"

#include "VZChatWindowTitle.h"

#include <QLayout>

#include <memory>

namespace {

constexpr int kShotTitleWidth = 620;

TVZVisitorRefer shotTitleVisitor(int state)
{
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, 88123);
    visitor->setName("上海-张先生");
    visitor->setState(state);
    visitor->setVisitTimes(7);
    visitor->setChatTimes(2);
    visitor->setVisitorIp("116.228.31.5");
    visitor->setReferrer("https://www.example-search.com/s?wd=%E5%87%80%E6%B0%B4%E5%99%A8");
    visitor->setKeyword("净水器 安装");
    visitor->setPageTitle("家用净水器 RO反渗透 五年滤芯 - 产品中心");
    visitor->setPageUrl("https://shop.example.com/products/water-purifier-ro.html");
    return visitor;
}

std::unique_ptr<CVZChatWindowTitle> shotTitle()
{
    auto title = std::make_unique<CVZChatWindowTitle>();
    title->resize(kShotTitleWidth, CVZChatWindowTitle::kHeight);
    // The page title is elided to the width its label has when it is filled.
    title->layout()->activate();
    return title;
}

} // namespace

KWZKF_SCREENSHOT(chat_title)
{
    auto title = shotTitle();
    title->setVisitor(shotTitleVisitor(2));
    return title;
}

KWZKF_SCREENSHOT(chat_title_visitor_blocked)
{
    auto title = shotTitle();
    title->setVisitor(shotTitleVisitor(2));
    title->setShieldedState(true);
    return title;
}

KWZKF_SCREENSHOT(chat_title_offline_disabled)
{
    auto title = shotTitle();
    title->setVisitor(shotTitleVisitor(0));
    title->setButtonsDisabled(true);
    return title;
}

KWZKF_SCREENSHOT(chat_title_no_visitor)
{
    auto title = shotTitle();
    title->setButtonsDisabled(true);
    return title;
}
