// The secrets and the CA file come from config.xml, with the built-in values
// as defaults; the user-centre management's custom-server download address.
#include "../foundation/config_test_env.h"
#include "VZApiSigning.h"
#include "VZClientSettings.h"
#include "VZHttpRequest.h"
#include "VZSqliteCodec.h"
#include "VZTextUtil.h"
#include "VZUserCenterManagement.h"

#include <gtest/gtest.h>

namespace {

class ClientSettings : public vztest::ConfigTestEnv
{
protected:
    void TearDown() override
    {
        setTextCipherDefaultKey("258369");
        vzcodec::setLocalDatabaseKey("7h5k9m2p");
        vzcore::setApiSigningKey("");
        setHttpCaFile("");
        setHttpReceivedFileBound(0);
        vztest::ConfigTestEnv::TearDown();
    }
};

TEST_F(ClientSettings, ConfigXmlInstallsEveryKeyAndTheCaFile)
{
    writeFile(program + "config.xml", "<vzkt><AppName>A</AppName><TextCipherKey>111222</TextCipherKey>"
                                      "<LocalDatabaseKey>dbkey-1</LocalDatabaseKey>"
                                      "<ApiSigningKey>abcdefabcdef</ApiSigningKey>"
                                      "<HttpCAFile>certs/ca.pem</HttpCAFile></vzkt>");
    ASSERT_TRUE(vzclient::loadClientSettings(program + "config.xml"));
    EXPECT_EQ(textCipherDefaultKey(), "111222");
    EXPECT_EQ(vzcodec::localDatabaseKey(), "dbkey-1");
    EXPECT_EQ(vzcore::apiSigningKey(), "abcdefabcdef");
    EXPECT_EQ(httpCaFile(), program + "certs/ca.pem") << "relative to the program folder";

    writeFile(program + "config.xml", "<vzkt><HttpCAFile>/etc/ssl/other.pem</HttpCAFile></vzkt>");
    ASSERT_TRUE(vzclient::loadClientSettings(program + "config.xml"));
    EXPECT_EQ(httpCaFile(), "/etc/ssl/other.pem");
}

TEST_F(ClientSettings, MissingOrEmptyElementsKeepTheDefaults)
{
    struct Case
    {
        const char* what;
        const char* content; // nullptr: no file
        bool readable;
    };
    const Case cases[] = {
        {"no file", nullptr, false},
        {"another root", "<other><TextCipherKey>x</TextCipherKey></other>", false},
        {"no elements", "<vzkt><AppName>A</AppName></vzkt>", true},
        {"empty elements",
         "<vzkt><TextCipherKey/><LocalDatabaseKey></LocalDatabaseKey><ApiSigningKey/></vzkt>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((program + "config.xml").c_str());
        if (c.content != nullptr)
            writeFile(program + "config.xml", c.content);
        EXPECT_EQ(vzclient::loadClientSettings(program + "config.xml"), c.readable);
        EXPECT_EQ(textCipherDefaultKey(), "258369");
        EXPECT_EQ(vzcodec::localDatabaseKey(), "7h5k9m2p");
        EXPECT_EQ(vzcore::apiSigningKey(), vzcore::kDefaultApiSigningKey);
        EXPECT_EQ(httpCaFile(), "");
    }
}

TEST_F(ClientSettings, TheReceivedFileBoundIsAPositiveNumberOrTheDefault)
{
    struct Case
    {
        const char* what;
        const char* element; // nullptr: none
        std::uint64_t bound;
    };
    const std::uint64_t standard = vzhttp::kReceivedFileBoundDefault;
    const Case cases[] = {
        {"a number", "1048576", 1048576},
        {"above 4 GiB", "10737418240", 10737418240ULL},
        {"missing", nullptr, standard},
        {"empty", "", standard},
        {"zero", "0", standard},
        {"negative", "-5", standard},
        {"not a number", "12MB", standard},
        {"too large", "99999999999999999999999", standard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setHttpReceivedFileBound(12345); // whatever was there before
        std::string config = "<vzkt>";
        if (c.element != nullptr)
            config += std::string("<ReceivedFileMaxBytes>") + c.element + "</ReceivedFileMaxBytes>";
        writeFile(program + "config.xml", config + "</vzkt>");
        ASSERT_TRUE(vzclient::loadClientSettings(program + "config.xml"));
        EXPECT_EQ(httpReceivedFileBound(), c.bound);
    }
}

TEST_F(ClientSettings, DownloadsOfACustomServerGoToItsHost)
{
    struct Case
    {
        const char* what;
        const char* url;
        const char* custom;   // with ServerEdition 100
        const char* ordinary; // any other edition
    };
    const Case cases[] = {
        {"host, port and path", "http://files.example.org:8080/a/b.png", "http://kf.example.org/a/b.png",
         "http://files.example.org:8080/a/b.png"},
        {"no path after the host", "http://files.example.org", "http://files.example.org",
         "http://files.example.org"},
        {"no scheme", "files.example.org/a", "files.example.org/a", "files.example.org/a"},
    };
    writeFile(program + "server.xml",
              "<zjserver><ServerEdition>100</ServerEdition><Server>kf.example.org</Server>"
              "</zjserver>");
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CVZUserCenterManagement::customServerUrl(c.url), c.custom);
    }
    writeFile(program + "server.xml", "<zjserver><ServerEdition>1</ServerEdition></zjserver>");
    CVZGlobalConfig::resetProcessValues();
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CVZUserCenterManagement::customServerUrl(c.url), c.ordinary);
    }
}

} // namespace
