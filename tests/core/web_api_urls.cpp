// The web-API addresses of the clerk module: the checked template filler,
// the signatures (digests computed independently with Python's hashlib), the
// token URLs and what a bad server.xml template gives.

#include "VZApiSigning.h"
#include "VZMessageWindow.h"
#include "VZOnlineClerkModule.h"
#include "VZUrlTemplate.h"

#include "clerk_module_env.h"

#include <QEventLoop>
#include <QTimer>

#include <fstream>
#include <gtest/gtest.h>

using vzcore::fillTemplate;
using vzcore::SVZTemplateArg;

namespace {

struct FillCase
{
    const char* what;
    std::string format;
    std::vector<SVZTemplateArg> args;
    bool fits;
    std::string filled;
};

TEST(UrlTemplate, FillsOnlyConversionsThatFitTheirArguments)
{
    const FillCase cases[] = {
        {"number then text",
         "http://h/in?cfgid=%d&tokenkey=%s",
         {501, "a%2Bb"},
         true,
         "http://h/in?cfgid=501&tokenkey=a%2Bb"},
        {"%i takes a number", "%i/%s", {-7, "x"}, true, "-7/x"},
        {"percent sign", "100%% of %d", {3}, true, "100% of 3"},
        {"fewer conversions than values",
         "http://h/ent?tokenkey=%s",
         {"t", 5},
         true,
         "http://h/ent?tokenkey=t"},
        {"no conversion at all", "http://h/", {"t"}, true, "http://h/"},
        {"text where a number is due", "cfgid=%d", {"t"}, false, ""},
        {"number where a text is due", "tokenkey=%s", {5}, false, ""},
        {"more conversions than values", "%s%s%s%s%s", {"a"}, false, ""},
        {"width", "%5d", {1}, false, ""},
        {"length modifier", "%ld", {1}, false, ""},
        {"writes through a pointer in printf", "%n", {1}, false, ""},
        {"hexadecimal", "%x", {1}, false, ""},
        {"lone percent at the end", "http://h/%", {}, false, ""},
        {"escape of an encoded address", "http://h/a%20b", {}, false, ""},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::string> filled = fillTemplate(c.format, c.args);
        ASSERT_EQ(filled.has_value(), c.fits);
        if (c.fits) {
            EXPECT_EQ(*filled, c.filled);
        }
    }
}

TEST(UrlTemplate, FilledAddressesKeepTheirVisibleCap)
{
    EXPECT_EQ(vzcore::capText(std::string(3000, 'a'), 2048).size(), 2047u);
    EXPECT_EQ(vzcore::capText("short", 2048), "short");
}

class ApiSigning : public ::testing::Test
{
protected:
    void TearDown() override { vzcore::setApiSigningKey(std::string()); }
};

TEST_F(ApiSigning, SignaturesAreTheDigestsOfIdsKeyAndTime)
{
    // hashlib.md5(b"5001" b"77" b"5e0a1c7b93d4" b"1700000000").hexdigest() and siblings.
    struct Case
    {
        const char* what;
        std::string key; // "" the default
        std::string signature;
        std::string expected;
    } const cases[] = {
        {"phrases, default key", "", vzcore::frequentPhraseSignature(5001, 77, 1700000000),
         "adf04063181482c332c15d2024b3fde0"},
        {"phrases, one second later", "", vzcore::frequentPhraseSignature(5001, 77, 1700000001),
         "0943ebfb3d1229e8c82f9e7d9652b718"},
        {"wechat, no time", "", vzcore::wechatSignature(9001, 77, 123, 12),
         "eae23cd36f6a475192e59db96c0f7943"},
        {"negative ids as printf writes them", "", vzcore::wechatSignature(-1, 0, 0, -1),
         "fcbf179d24c3ce78786e7f8b67957cd9"},
    };
    EXPECT_EQ(vzcore::apiSigningKey(), vzcore::kDefaultApiSigningKey);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.signature, c.expected);
    }
    vzcore::setApiSigningKey("0123456789ab");
    EXPECT_EQ(vzcore::frequentPhraseSignature(5001, 77, 1700000000), "294d3eb56135eb00cceebf72c9e0ffa0");
    vzcore::setApiSigningKey("");
    EXPECT_EQ(vzcore::apiSigningKey(), vzcore::kDefaultApiSigningKey);
}

TEST_F(ApiSigning, WechatBodiesCarryTheSignatureAndTheFormEncodedText)
{
    const std::string head =
        "clerkid=9001&companyid=77&visitorid=123&websiteid=12&signature=eae23cd36f6a475192e59db96c0f7943";
    EXPECT_EQ(vzcore::wechatMessageBody(9001, 77, 123, 12, "hi there & you"),
              head + "&msgcontent=hi+there+%26+you");
    EXPECT_EQ(vzcore::wechatEndDialogBody(9001, 77, 123, 12), head + "&act=ENDDIALOG");
}

// A module with a signed-in user, a token that needs encoding and the pages
// of a server.xml.
class ModuleUrls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.loadServerXml(pages));
        CVZUserInfo user;
        user.setKey(0, 5001);
        user.setCompanyId(77);
        user.setUserName("demo");
        module.setUserInfo(user);
        module.setTokenKey("a+b/c=d e");
        logPath = home.root + "clerk.log";
        ASSERT_TRUE(module.clerkLog().open(logPath));
    }

    std::string logText()
    {
        // Held lines reach the file when a turn of the event loop ends.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        std::ifstream in(logPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::map<std::string, std::string> pages = {
        {"KefuModuleURL", "http://svc/kf"},
        {"KefuModuleLoginURL", "http://svc/login?cfgid=%d&amp;tokenkey=%s"},
        {"KefuModuleEnterpriseURL", "http://svc/ent?tokenkey=%s"},
        {"KefuModuleUserCenterURL", "http://svc/uc?tokenkey=%s&amp;page=%s"},
        {"KefuModuleChatLogURL", "http://svc/log?t=%s&amp;m=%d&amp;v=%d&amp;w=%d&amp;c=%s"},
        {"SignUpURL", "http://svc/reg"},
        {"ContactSupportURL", "http://svc/help?x=%d"},
    };
    moduletest::ConfigHome home;
    CVZOnlineClerkModule module;
    std::string logPath;
};

TEST_F(ModuleUrls, TokenAddressesCarryTheEncodedTokenAndModuleId)
{
    // The module id is set by the session start; the address builders read it
    // as it stands (0 before).
    const std::string token = "a%2Bb%2Fc%3Dd+e";
    EXPECT_EQ(module.clerkListUrl(),
              "http://svc/kf?c=ApiClient&a=getClerkList&tokenkey=" + token + "&cfgid=0");
    EXPECT_EQ(module.websitePhraseUrl(12),
              "http://svc/kf?c=ApiClient&a=getFrequentPhrase&cfgid=0&companyid=77&webid=12");
    EXPECT_EQ(module.miniWindowSettingUrl(), "http://svc/kf?c=ApiClient&a=getMiniWinSetInfo&webidstr=");
    EXPECT_EQ(module.wechatUrl(), "http://svc/kf/wechat/client.php");
    EXPECT_EQ(module.enterpriseUrl(), "http://svc/ent?tokenkey=" + token);
    EXPECT_EQ(module.userCenterPageUrl(), "http://svc/uc?tokenkey=" + token + "&page=user");
    EXPECT_EQ(module.moduleLoginUrlWithFlag(), "http://svc/login?cfgid=0&tokenkey=" + token + "&dshd=1");
    EXPECT_EQ(module.signUpUrl(), "http://svc/reg?c=RegClient");
    // Used as it stands: it is no template.
    EXPECT_EQ(module.contactSupportUrl(), "http://svc/help?x=%d");
    // The placeholder managers know no visitor.
    EXPECT_EQ(module.visitorPageUrl(SVZContactKey(1, 123)), "");
}

TEST_F(ModuleUrls, TemplatesThatDoNotFitGiveNoAddressAndOneLogLine)
{
    pages["KefuModuleEnterpriseURL"] = "http://svc/ent?id=%d";
    pages["KefuModuleLoginURL"] = "http://svc/login?tokenkey=%s&amp;cfgid=%d";
    pages["KefuModuleUserCenterURL"] = "http://svc/uc?tokenkey=%s&amp;page=%s&amp;more=%s";
    ASSERT_TRUE(home.loadServerXml(pages));
    EXPECT_EQ(module.enterpriseUrl(), "");
    EXPECT_EQ(module.moduleLoginUrlWithFlag(), "");
    EXPECT_EQ(module.userCenterPageUrl(), "");
    const std::string log = logText();
    for (const char* setting : {"KefuModuleEnterpriseURL", "KefuModuleLoginURL", "KefuModuleUserCenterURL"}) {
        SCOPED_TRACE(setting);
        EXPECT_NE(log.find(std::string("801 server.xml ") + setting), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("a+b"), std::string::npos) << "the token reached the log";
    EXPECT_EQ(log.find("a%2Bb"), std::string::npos) << "the token reached the log";
}

TEST_F(ModuleUrls, PhraseAddressIsSignedWithTheClockTime)
{
    vzplat::ManualTimerClock clock(1700000000LL * 1000);
    const std::string url = module.frequentPhraseUrl("checkout_list");
    EXPECT_EQ(url, "http://svc/kf?c=ApiClient&a=userFrequentPhrase&userid=5001&companyid=77&time=1700000000"
                   "&signature=adf04063181482c332c15d2024b3fde0&act=checkout_list");
    clock.advance(999);
    EXPECT_EQ(module.frequentPhraseUrl("checkout_list"), url) << "the same second signs the same";
    clock.advance(1);
    const std::string later = module.frequentPhraseUrl("checkout_list");
    EXPECT_NE(later.find("time=1700000001&signature=0943ebfb3d1229e8c82f9e7d9652b718"), std::string::npos)
        << later;
    EXPECT_EQ(logText().find(vzcore::apiSigningKey()), std::string::npos)
        << "the signing key reached the log";
}

} // namespace
