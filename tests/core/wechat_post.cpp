// The clerk module's WeChat posts against the simulated web services, which
// check the signature over the posted ids with the service's own key: a
// visitor's reply arrives signed and with its text intact, a post signed with
// another key is refused and the refusal shows in the chat, the end of a
// dialogue never shows a tip, and a reply that comes after its module went
// reaches nothing.

#include "VZApiSigning.h"
#include "VZHttpRequest.h"
#include "VZHttpRequestAsync.h"
#include "VZOnlineClerkModule.h"

#include "clerk_module_env.h"
#include "vztest_http.h"
#include "vztest_pump.h"
#include "vztest_web_services.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cstdarg>

namespace {

// A main window that keeps the tip lines.
class TipWindow : public moduletest::RecordingMainDialog
{
public:
    int showTipInfo(int32_t type, int32_t, std::string format, ...) override
    {
        tips.emplace_back(type, format);
        return 0;
    }
    std::vector<std::pair<int, std::string>> tips;
};

class WechatPost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_web.start());
        ASSERT_TRUE(home.loadServerXml({{"KefuModuleURL", base() + "/index.php"}}));
        CVZUserInfo user;
        user.setKey(0, 5001);
        user.setCompanyId(301);
        module = std::make_unique<CVZOnlineClerkModule>();
        module->setUserInfo(user);
        module->setMainDialog(&window);
    }
    void TearDown() override
    {
        if (module)
            module->setMainDialog(nullptr);
        vzcore::setApiSigningKey(std::string());
    }

    std::string base() const { return m_web.url(""); }

    static TVZVisitorRefer wechatVisitor(int id)
    {
        TVZVisitorRefer visitor;
        visitor->setKey(1, id);
        visitor->setWebsiteId(301);
        visitor->setChatMark(CVZOnlineClerkModule::kWechatChannel);
        return visitor;
    }

    // Every transfer of the pool ended (the requests delete themselves then).
    static bool settled() { return vztest::httpPoolSettled(); }

    QJsonArray posts() const
    {
        vztest::ControlRequest request;
        request.setUrl(base() + "/control/wechat_posts");
        EXPECT_EQ(request.perform(), 0);
        return QJsonDocument::fromJson(QByteArray::fromStdString(request.body())).array();
    }

    vztest::WebServices m_web;
    moduletest::ConfigHome home;
    TipWindow window;
    std::unique_ptr<CVZOnlineClerkModule> module;
};

TEST_F(WechatPost, VisitorReplyGoesAsTheSignedPostWithItsTextIntact)
{
    const std::string text = "<m t=\"0\">您好 a+b & c=d%20</m>";
    ASSERT_EQ(module->sendWechatMessage(wechatVisitor(70101), text.c_str()), 0);
    ASSERT_TRUE(settled()); // one after the other: the posts arrive in this order
    ASSERT_EQ(module->endWechatDialog(wechatVisitor(70101)), 0);
    ASSERT_TRUE(settled());

    const QJsonArray seen = posts();
    ASSERT_EQ(seen.size(), 2);
    const QJsonObject message = seen[0].toObject();
    EXPECT_EQ(message["verdict"].toString(), "ok");
    EXPECT_EQ(message["text"].toString().toStdString(), text);
    EXPECT_EQ(message["visitorid"].toInt(), 70101);
    EXPECT_EQ(message["websiteid"].toInt(), 301);
    EXPECT_EQ(message["companyid"].toInt(), 301);
    const QJsonObject end = seen[1].toObject();
    EXPECT_EQ(end["verdict"].toString(), "ok");
    EXPECT_EQ(end["act"].toString(), "ENDDIALOG");
    EXPECT_TRUE(window.tips.empty()) << "an accepted post shows nothing";
}

TEST_F(WechatPost, PostSignedWithAnotherKeyIsRefusedAndOnlyTheMessageSaysSo)
{
    vzcore::setApiSigningKey("0123456789ab"); // not the service's key
    ASSERT_EQ(module->sendWechatMessage(wechatVisitor(70102), "hello"), 0);
    ASSERT_TRUE(settled());
    ASSERT_EQ(module->endWechatDialog(wechatVisitor(70102)), 0);
    ASSERT_TRUE(settled());

    const QJsonArray seen = posts();
    ASSERT_EQ(seen.size(), 2);
    for (const auto& post : seen)
        EXPECT_EQ(post.toObject()["verdict"].toString(), "bad_signature");
    ASSERT_EQ(window.tips.size(), 1u) << "the end of a dialogue is quiet";
    EXPECT_EQ(window.tips[0].first, 2);
    EXPECT_EQ(window.tips[0].second, "签名错误(40003)");
}

TEST_F(WechatPost, UnknownVisitorSendsNothing)
{
    TVZVisitorRefer nobody; // key (-1, -1)
    EXPECT_EQ(module->sendWechatMessage(nobody, "hello"), -1);
    EXPECT_EQ(module->endWechatDialog(nobody), -1);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(posts().isEmpty());
}

TEST_F(WechatPost, ReplyAfterTheModuleWentReachesNothing)
{
    vzcore::setApiSigningKey("0123456789ab"); // a refusal, which would show a tip
    ASSERT_EQ(module->sendWechatMessage(wechatVisitor(70101), "late"), 0);
    module->setMainDialog(nullptr);
    module.reset();
    ASSERT_TRUE(settled());
    EXPECT_EQ(posts().size(), 1);
    EXPECT_TRUE(window.tips.empty());
}

} // namespace
