// The user-centre envelope without a server: form order and encodings, the
// signature, reply checks and decoding, the attribute readers, the masking of
// tokens and the service-host rule.

#include "VZModuleManagementClient.h"
#include "VZTextUtil.h"
#include "VZUserCentreProtocol.h"
#include "VZUserManagementClient.h"
#include "VZXmlDocument.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <map>
#include <string>
#include <vector>

namespace {

std::string formDecode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> splitForm(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t pos = 0;
    while (pos <= body.size()) {
        std::size_t amp = body.find('&', pos);
        if (amp == std::string::npos)
            amp = body.size();
        const std::string pair = body.substr(pos, amp - pos);
        const std::size_t eq = pair.find('=');
        out.emplace_back(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
        pos = amp + 1;
    }
    return out;
}

std::string decipherParam(const std::string& raw)
{
    return textCipher(formDecode(raw), false, userCentreTextKey());
}

CVZHttpResponse response(int status, const std::string& body)
{
    return CVZHttpResponse("HTTP/1.1 " + std::to_string(status) + " X\r\n\r\n", body);
}

std::string encipher(const std::string& text)
{
    return textCipher(text, true, userCentreTextKey());
}

struct Element
{
    explicit Element(const char* xml)
    {
        document.Parse(xml);
        element = document.RootElement();
    }
    TiXmlDocument document;
    TiXmlElement* element = nullptr;
};

} // namespace

TEST(UserCentreSign, UpperCaseMd5OfTheSignedBytes)
{
    EXPECT_EQ(userCentreSign("myactionlogout"), "52CA13D898A17460516FA3ACBEC7A4FD");
    EXPECT_EQ(CVZUserManagementClient::makeSign("myactionlogout"), "52CA13D898A17460516FA3ACBEC7A4FD");
    EXPECT_EQ(CVZModuleManagementClient::makeSign("myactionlogout"), "52CA13D898A17460516FA3ACBEC7A4FD");
    EXPECT_EQ(CVZUserManagementClient::textKey(), textCipherDefaultKey());
}

TEST(UserCentreForm, LoginOrderSignAndEncodings)
{
    CVZUserCentreForm form(userCentreTextKey());
    form.addHead("login", 1);
    form.addSign();
    form.addUrlEncoded("key", "");
    form.addEnciphered("vzusername", "clerk1");
    form.addEnciphered("vzpassword", "secret");
    EXPECT_EQ(form.signedText(), "myactionloginvzpasswordsecretvzusernameclerk1");

    const auto params = splitForm(form.body());
    std::vector<std::string> names;
    for (const auto& p : params)
        names.push_back(p.first);
    EXPECT_EQ(names, (std::vector<std::string>{"myaction", "uip", "mcfgid", "sign", "key", "vzusername",
                                               "vzpassword"}));
    EXPECT_EQ(decipherParam(params[0].second), "login");
    EXPECT_EQ(params[1].second, "0.0.0.0");
    EXPECT_EQ(params[2].second, "1");
    EXPECT_EQ(params[3].second, "4263F55715D09FE0986EFDC58369BDA9");
    EXPECT_EQ(params[4].second, "");
    EXPECT_EQ(decipherParam(params[5].second), "clerk1");
    EXPECT_EQ(decipherParam(params[6].second), "secret");
}

TEST(UserCentreForm, TokenIsUrlEncodedNeverEnciphered)
{
    CVZUserCentreForm form(userCentreTextKey());
    form.addHead("logout", -5);
    form.addUrlEncoded("key", "a+b/c d=");
    form.addSign();
    const auto params = splitForm(form.body());
    EXPECT_EQ(params[2].second, "-5");
    EXPECT_EQ(params[3].second, "a%2Bb%2Fc+d%3D");
    // The token never enters the signature.
    EXPECT_EQ(params[4].second, "52CA13D898A17460516FA3ACBEC7A4FD");
}

TEST(UserCentreForm, EmptySearchTextIsStillSentAndSigned)
{
    CVZUserCentreForm form(userCentreTextKey());
    form.addHead("usersearch", 1);
    form.addUrlEncoded("key", "t");
    form.addEnciphered("searchkey", "");
    form.addEnciphered("page", "2");
    form.addEnciphered("pagesize", "20");
    form.addSign();
    EXPECT_EQ(form.signedText(), "myactionusersearchpage2pagesize20searchkey");
    const auto params = splitForm(form.body());
    ASSERT_EQ(params.size(), 8u);
    EXPECT_EQ(params[4].first, "searchkey");
    EXPECT_FALSE(params[4].second.empty());
    EXPECT_EQ(decipherParam(params[4].second), "");
    EXPECT_EQ(params[7].second, "826A6094D60737CED15DDECE6F73B049");
}

TEST(UserCentreForm, HighBytesAreSignedAndEncipheredRaw)
{
    const std::string name = "\xe7\x8e\x8b\xff";
    CVZUserCentreForm form(userCentreTextKey());
    form.addHead("login", 1);
    form.addEnciphered("vzusername", name);
    EXPECT_EQ(form.signedText(), "myactionloginvzusername" + name);
    EXPECT_EQ(decipherParam(splitForm(form.body())[3].second), name);
}

TEST(UserCentreReply, TransferChecksInOrderWithTheirTexts)
{
    struct Case
    {
        int transfer;
        int status;
        std::string body;
        bool checkEmpty;
        int code;
        std::string text;
    } cases[] = {
        {7, 200, "x", true, VZUC_TRANSFER_FAILED, "curl error number is 7!"},
        {0, 500, "x", true, VZUC_TRANSFER_FAILED, "status is 500!"},
        {0, 201, "x", true, VZUC_TRANSFER_FAILED, "status is 201!"},
        {0, 304, "x", true, VZUC_TRANSFER_FAILED, "status is 304!"},
        {0, 200, "", true, VZUC_TRANSFER_FAILED, "The body length of httpresponse is zero."},
        {0, 200, "", false, VZUC_OK, ""},
        {0, 200, "x", true, VZUC_OK, ""},
    };
    for (const Case& c : cases) {
        CVZUserCentreReply reply;
        EXPECT_EQ(reply.check(c.transfer, response(c.status, c.body), c.checkEmpty), c.code) << c.text;
        EXPECT_EQ(reply.failureText(), c.text);
    }
}

TEST(UserCentreReply, RootNameAndUnusableTexts)
{
    struct Case
    {
        std::string body;
        bool ok;
    } cases[] = {
        {encipher("<data><login/></data>"), true},
        {encipher("<DATA><login/></DATA>"), true},
        {encipher("<datas><login/></datas>"), false},
        {encipher("not xml at all"), false},
        {encipher(""), false},
        {"garbage that is no cipher text", false},
        {std::string("\0\0\0", 3), false},
    };
    for (const Case& c : cases) {
        CVZUserCentreReply reply;
        reply.decipher(response(200, c.body), userCentreTextKey());
        EXPECT_EQ(reply.parse(), c.ok) << reply.text();
    }
}

TEST(UserCentreReply, OnlyAWholeReplyIsUsable)
{
    // TinyXML picks the encoding from the text: without a declaration it reads
    // bytes as they come, so a character the service cut short costs nothing;
    // a reply it cannot read to its end is refused, never used in part.
    const std::string cutName = "\xe7\x8e\x8b\xe5\xb0"; // a name cut inside its second character
    std::string deep;
    for (int i = 0; i < 1000; ++i)
        deep += "<a>";
    struct Case
    {
        const char* name;
        std::string xml;
        bool usable;
    } cases[] = {
        {"cut-short UTF-8, no declaration",
         "<data><login uid='7' name='" + cutName + "' tokenkey='t'/></data>", true},
        {"GBK declared",
         "<?xml version='1.0' encoding='GBK'?><data><login uid='7' name='\xcd\xf5' tokenkey='t'/></data>",
         true},
        {"cut-short UTF-8 in a UTF-8 reply",
         "<?xml version='1.0' encoding='UTF-8'?><data><login uid='7' name='" + cutName +
             "' tokenkey='t'/></data>",
         false},
        {"reply cut off", "<data><login uid='7' tokenkey='t'/><getmodule cmodule_id='1'", false},
        {"reply with junk inside", "<data><login uid='7' tokenkey='t'/><x y='1' y='2'/></data>", false},
        {"larger than a reply may be",
         "<data><login uid='7' tokenkey='t' pad='" + std::string(kVZXmlUserCentreReplyMaxBytes, 'p') +
             "'/></data>",
         false},
        {"nested too deeply", "<data><login uid='7' tokenkey='t'/>" + deep + "</data>", false},
    };
    for (const Case& c : cases) {
        CVZUserCentreReply reply;
        reply.decipher(response(200, encipher(c.xml)), userCentreTextKey());
        ASSERT_EQ(reply.text(), c.xml) << c.name;
        EXPECT_EQ(reply.parse(), c.usable) << c.name;
        if (!c.usable) {
            EXPECT_EQ(reply.child("login"), nullptr) << c.name;
            continue;
        }
        TiXmlElement* login = reply.child("login");
        ASSERT_NE(login, nullptr) << c.name;
        EXPECT_STREQ(login->Attribute("uid"), "7") << c.name;
        EXPECT_STREQ(login->Attribute("tokenkey"), "t") << c.name;
    }
}

TEST(UserCentreReply, BodyIsReadUpToItsFirstNul)
{
    const std::string good = encipher("<data><checklogin/></data>");
    CVZUserCentreReply reply;
    reply.decipher(response(200, good + std::string("\0", 1) + "trailing"), userCentreTextKey());
    ASSERT_TRUE(reply.parse());
    EXPECT_NE(reply.child("checklogin"), nullptr);

    CVZUserCentreReply cut;
    cut.decipher(response(200, good.substr(0, 5) + std::string("\0", 1) + good.substr(5)),
                 userCentreTextKey());
    EXPECT_EQ(cut.text(), "");
    EXPECT_FALSE(cut.parse());
}

TEST(UserCentreReply, TokensAreMaskedInReportedTexts)
{
    EXPECT_EQ(maskReplySecrets("<data><login tokenkey=\"s3cr3t\" uid='1'/></data>"),
              "<data><login tokenkey=\"***\" uid='1'/></data>");
    EXPECT_EQ(maskReplySecrets("<a TokenKey = 'x y'/><b tokenkey=\"z\"/>"),
              "<a TokenKey = '***'/><b tokenkey=\"***\"/>");
    EXPECT_EQ(maskReplySecrets("no tokenkey here"), "no tokenkey here");
    EXPECT_EQ(maskReplySecrets("tokenkey=\"unterminated"), "tokenkey=\"***");
    EXPECT_EQ(maskReplySecrets("tokenkey="), "tokenkey=***");
}

TEST(UserCentreRecords, UserAttributesWithMissingAndOddValues)
{
    Element full("<userids uid='1001' username='clerk1' email='e@x' register_date='13' company_name='C'"
                 " company_id='77' department_name='D' jobs_name='J' real_name='R' login_number='5'"
                 " last_login_date='14' last_login_ip='1.2.3.4' sex='m' birthday='b' country='co'"
                 " country_id='86' province='p' province_id='44' city='ci' city_id='755' phone='ph'"
                 " adders='ad' mobile='mo' qq='q' pic_url='pu' integral='350' homepage='hp'/>");
    CVZUserInfo info;
    ASSERT_TRUE(readUserInfo(full.element, info));
    EXPECT_EQ(info.key(), CVZContact::SVZContactKey(0, 1001));
    EXPECT_EQ(info.userName(), "clerk1");
    EXPECT_EQ(info.email(), "e@x");
    EXPECT_EQ(info.registerDate(), 13);
    EXPECT_EQ(info.companyName(), "C");
    EXPECT_EQ(info.companyId(), 77);
    EXPECT_EQ(info.departmentName(), "D");
    EXPECT_EQ(info.jobsName(), "J");
    EXPECT_EQ(info.realName(), "R");
    EXPECT_EQ(info.loginNumber(), 5);
    EXPECT_EQ(info.lastLoginDate(), 14);
    EXPECT_EQ(info.lastLoginIp(), "1.2.3.4");
    EXPECT_EQ(info.sex(), "m");
    EXPECT_EQ(info.birthday(), "b");
    EXPECT_EQ(info.country(), "co");
    EXPECT_EQ(info.countryId(), 86);
    EXPECT_EQ(info.province(), "p");
    EXPECT_EQ(info.provinceId(), 44);
    EXPECT_EQ(info.city(), "ci");
    EXPECT_EQ(info.cityId(), 755);
    EXPECT_EQ(info.phone(), "ph");
    EXPECT_EQ(info.adders(), "ad");
    EXPECT_EQ(info.mobile(), "mo");
    EXPECT_EQ(info.qq(), "q");
    EXPECT_EQ(info.picUrl(), "pu");
    EXPECT_EQ(info.integral(), 350);
    EXPECT_EQ(info.homepage(), "hp");

    Element odd("<userids uid='12abc' integral='99999999999' login_number='-99999999999' city_id='x'/>");
    CVZUserInfo other;
    ASSERT_TRUE(readUserInfo(odd.element, other));
    EXPECT_EQ(other.key().id, 12);
    EXPECT_EQ(other.integral(), 0);
    EXPECT_EQ(other.loginNumber(), INT32_MIN); // saturated like a 32-bit long
    EXPECT_EQ(other.cityId(), 0);
    EXPECT_EQ(other.companyId(), 0);
    EXPECT_EQ(other.userName(), "");

    Element none("<userids username='x'/>");
    CVZUserInfo untouched;
    EXPECT_FALSE(readUserInfo(none.element, untouched));
    EXPECT_EQ(untouched.userName(), "");
}

TEST(UserCentreRecords, ModuleAttributesAndAddresses)
{
    struct Case
    {
        const char* xml;
        const char* scheme;
        const char* url;
        int status;
        int isadmin;
    } cases[] = {
        {"<m cmodule_id='5' module_id='1' mini_site='HTTPS://svc.example.com/a' module_status='70000' "
         "isadmin='01'/>",
         "HTTPS", "HTTPS://svc.example.com/a?cfgid=5&tokenkey=t%2Bk", 4464, 1},
        {"<m cmodule_id='5' module_id='1' mini_site='onlineclerk://kf/start' isadmin='2'/>", "onlineclerk",
         "onlineclerk://kf/start", 1, 0},
        {"<m cmodule_id='5' module_id='1' mini_site='http'/>", "http", "http?cfgid=5&tokenkey=t%2Bk", 1, 0},
        {"<m cmodule_id='5' module_id='1' mini_site='plain text'/>", "plain text", "plain text", 1, 0},
        {"<m cmodule_id='5' module_id='1' mini_site='http://svc.example.com/?a=1'/>", "http",
         "http://svc.example.com/?a=1?cfgid=5&tokenkey=t%2Bk", 1, 0},
        // Any host the user centre names gets the token: the module opens signed in there.
        {"<m cmodule_id='5' module_id='1' mini_site='http://elsewhere.example.net/m'/>", "http",
         "http://elsewhere.example.net/m?cfgid=5&tokenkey=t%2Bk", 1, 0},
        {"<m cmodule_id='5' module_id='1' module_status='-1'/>", "", "", -1, 0},
    };
    for (const Case& c : cases) {
        Element e(c.xml);
        CVZWebAppModule module;
        ASSERT_TRUE(readWebAppModule(e.element, "t+k", module)) << c.xml;
        EXPECT_EQ(module.cmodule_id, 5);
        EXPECT_EQ(module.scheme(), c.scheme) << c.xml;
        EXPECT_EQ(module.url, c.url) << c.xml;
        EXPECT_EQ(module.module_status, c.status) << c.xml;
        EXPECT_EQ(module.isadmin, c.isadmin) << c.xml;
    }
    for (const char* xml : {"<m module_id='1'/>", "<m cmodule_id='1'/>"}) {
        Element e(xml);
        CVZWebAppModule module;
        EXPECT_FALSE(readWebAppModule(e.element, "t", module)) << xml;
    }
}
