// Reading the update description and the version files, the checks on the
// package name and digest, and the installation's transfer settings.
#include "VZUpdateDescription.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <vector>

using namespace vzupdate;

namespace {

class UpdateFiles : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    std::string file(const std::string& name, const std::string& content)
    {
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
};

TEST_F(UpdateFiles, VersionElementAndItsAttributes)
{
    CVZUpdateXml xml;
    ASSERT_TRUE(
        xml.load(file("d.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<vzkt><version FileName=\"安装.run\" MD5Sum=\"ABC\" WebDir=\"https://h/\" "
                               "ForceUpdate=\"1\">12</version><version>99</version></vzkt>")));
    ASSERT_NE(xml.versionElement(), nullptr);
    EXPECT_EQ(versionOf(*xml.versionElement()), 12);
    EXPECT_STREQ(xml.attribute("WebDir"), "https://h/");
    EXPECT_STREQ(xml.attribute("MD5Sum"), "ABC");
    EXPECT_EQ(xml.attribute("Missing"), nullptr);
    EXPECT_EQ(xml.packageName(), "安装.run");
    EXPECT_TRUE(isForceUpdate(xml.attribute("ForceUpdate")));
}

TEST_F(UpdateFiles, WhatCountsAsNoVersion)
{
    const struct
    {
        const char* content;
        bool loads;
        bool hasVersion;
        int version;
    } cases[] = {
        {"<vzkt><version>7</version></vzkt>", true, true, 7},
        {"<vzkt><version> -3 </version></vzkt>", true, true, -3},
        {"<vzkt><version>abc</version></vzkt>", true, true, 0},
        {"<vzkt><version></version></vzkt>", true, false, 0},
        {"<vzkt><version/></vzkt>", true, false, 0},
        {"<vzkt><version><b>7</b></version></vzkt>", true, false, 0},
        {"<vzkt><other>7</other></vzkt>", true, false, 0},
        {"<root><version>7</version></root>", true, false, 0},
        {"<vzkt><version>7</version>", false, false, 0},
        {"", false, false, 0},
        {"\xff\xfe garbage", false, false, 0},
    };
    for (const auto& c : cases) {
        CVZUpdateXml xml;
        EXPECT_EQ(xml.load(file("v.xml", c.content)), c.loads) << c.content;
        const TiXmlElement* version = xml.versionElement();
        EXPECT_EQ(version != nullptr, c.hasVersion) << c.content;
        if (version != nullptr) {
            EXPECT_EQ(versionOf(*version), c.version) << c.content;
        }
        EXPECT_EQ(xml.packageName(), "");
    }
}

TEST_F(UpdateFiles, OnlyRegularFilesAreRead)
{
    CVZUpdateXml xml;
    EXPECT_FALSE(xml.load(dir.filePath("missing.xml").toStdString()));
    EXPECT_FALSE(xml.load(dir.path().toStdString()));
    // A FIFO in place of the file must not block the run.
    const std::string fifo = dir.filePath("fifo.xml").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(xml.load(fifo));
}

TEST(UpdatePackageName, OnlyBareNamesAreUsed)
{
    for (const char* name : {"setup.run", "KWZKF Setup 2.0.run", "安装程序.run", "..run", "a..b", "-x"})
        EXPECT_TRUE(isBareFileName(name)) << name;
    for (const std::string& name : std::vector<std::string>{
             "", ".", "..", "../setup.run", "sub/setup.run", "..\\setup.run", "C:\\x.exe", "/tmp/setup.run",
             std::string("a\0b", 3), std::string(256, 'n'), "a\nb.run", "a\rb", "\t.run", "x\x1b[2J.run",
             "del\x7f", "nel\xc2\x85.run"})
        EXPECT_FALSE(isBareFileName(name)) << name;
    EXPECT_TRUE(isBareFileName(std::string(255, 'n')));
}

TEST_F(UpdateFiles, DigestMustBeWellFormedAndMatch)
{
    // MD5("abc") = 900150983cd24fb0d6963f7d28e17f72
    const std::string path = file("p.run", "abc");
    EXPECT_TRUE(digestMatches("900150983cd24fb0d6963f7d28e17f72", path));
    EXPECT_TRUE(digestMatches("900150983CD24FB0D6963F7D28E17F72", path));
    for (const char* announced : {"900150983cd24fb0d6963f7d28e17f7", "900150983cd24fb0d6963f7d28e17f720",
                                  "900150983cd24fb0d6963f7d28e17f73", " 900150983cd24fb0d6963f7d28e17f72", "",
                                  "g00150983cd24fb0d6963f7d28e17f72"})
        EXPECT_FALSE(digestMatches(announced, path)) << announced;
    EXPECT_FALSE(digestMatches(nullptr, path));

    // A file that cannot be read matches nothing, not even an empty digest.
    const std::string missing = dir.filePath("missing.run").toStdString();
    EXPECT_FALSE(digestMatches("d41d8cd98f00b204e9800998ecf8427e", missing));
    EXPECT_FALSE(digestMatches("d41d8cd98f00b204e9800998ecf8427e", dir.path().toStdString()));
    EXPECT_FALSE(digestMatches("d41d8cd98f00b204e9800998ecf8427e", file("empty.run", "")));

    EXPECT_TRUE(isMd5Text("0123456789abcdefABCDEF0123456789"));
    EXPECT_FALSE(isMd5Text(nullptr));
}

TEST(UpdateForce, OnlyExactlyOne)
{
    EXPECT_TRUE(isForceUpdate("1"));
    for (const char* value : {"true", "01", "1 ", "", "2"})
        EXPECT_FALSE(isForceUpdate(value)) << value;
    EXPECT_FALSE(isForceUpdate(nullptr));
}

TEST_F(UpdateFiles, TransferSettingsOfTheInstallation)
{
    const std::string work = dir.path().toStdString() + "/";
    SVZTransferSettings settings = readTransferSettings(work + "missing.xml", work);
    EXPECT_EQ(settings.caFile, "");
    EXPECT_FALSE(settings.allowHttp);

    settings = readTransferSettings(file("a.xml",
                                         "<vzkt><version>5</version><UpdateCAFile>/etc/ca.pem</UpdateCAFile>"
                                         "<UpdateAllowHttp>1</UpdateAllowHttp></vzkt>"),
                                    work);
    EXPECT_EQ(settings.caFile, "/etc/ca.pem");
    EXPECT_TRUE(settings.allowHttp);

    settings = readTransferSettings(
        file("b.xml",
             "<vzkt><UpdateCAFile>certs/ca.pem</UpdateCAFile><UpdateAllowHttp>yes</UpdateAllowHttp></vzkt>"),
        work);
    EXPECT_EQ(settings.caFile, work + "certs/ca.pem"); // from the folder given: the program folder
    EXPECT_FALSE(settings.allowHttp);

    settings = readTransferSettings(file("c.xml", "<vzkt><UpdateAllowHttp>1</UpdateAllowHttp>"), work);
    EXPECT_FALSE(settings.allowHttp); // a broken file allows nothing
}

TEST_F(UpdateFiles, TransferLimitsOfTheInstallation)
{
    const std::string work = dir.path().toStdString() + "/";
    SVZTransferSettings settings = readTransferSettings(work + "missing.xml", work);
    EXPECT_EQ(settings.description.maxBytes, 512 * 1024);
    EXPECT_EQ(settings.package.maxBytes, 2LL * 1024 * 1024 * 1024);
    EXPECT_GT(settings.description.seconds, 0);
    EXPECT_GT(settings.package.seconds, 0);

    settings = readTransferSettings(file("l.xml",
                                         "<vzkt><UpdateDescriptionSeconds>2</UpdateDescriptionSeconds>"
                                         "<UpdateDescriptionMaxBytes>100</UpdateDescriptionMaxBytes>"
                                         "<UpdatePackageSeconds>3</UpdatePackageSeconds>"
                                         "<UpdatePackageMaxBytes>5000000000</UpdatePackageMaxBytes></vzkt>"),
                                    work);
    EXPECT_EQ(settings.description.seconds, 2);
    EXPECT_EQ(settings.description.maxBytes, 100);
    EXPECT_EQ(settings.package.seconds, 3);
    EXPECT_EQ(settings.package.maxBytes, 5000000000LL);

    // Anything but a positive decimal number keeps the default.
    for (const char* text : {"0", "-5", "12s", "7.5", "", "99999999999999999999999"}) {
        settings = readTransferSettings(file("n.xml", std::string("<vzkt><UpdatePackageSeconds>") + text +
                                                          "</UpdatePackageSeconds></vzkt>"),
                                        work);
        EXPECT_EQ(settings.package.seconds, SVZTransferSettings().package.seconds) << text;
    }
}

TEST_F(UpdateFiles, HostileDescriptionsAreRefusedWithTheirReason)
{
    std::string deep = "<vzkt>";
    for (int i = 0; i < 40000; ++i)
        deep += "<a>";
    const struct
    {
        const char* what;
        std::string content;
        long long cap;
        EVZXmlFault fault;
    } cases[] = {
        {"nested 40,000 deep", deep, 512 * 1024, EVZXmlFault::TooDeep},
        {"over the cap", "<vzkt><version>7</version></vzkt>", 10, EVZXmlFault::TooLarge},
        {"malformed", "<vzkt><version>7</version>", 512 * 1024, EVZXmlFault::Malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVZUpdateXml xml;
        EXPECT_FALSE(xml.load(file("h.xml", c.content), c.cap));
        EXPECT_EQ(xml.fault(), c.fault);
        EXPECT_EQ(xml.versionElement(), nullptr);
    }
    CVZUpdateXml xml;
    EXPECT_FALSE(xml.load(dir.path().toStdString() + "/missing.xml"));
    EXPECT_EQ(xml.fault(), EVZXmlFault::Unreadable);
    EXPECT_TRUE(xml.load(file("ok.xml", "<vzkt><version>7</version></vzkt>")));
    EXPECT_EQ(xml.fault(), EVZXmlFault::None);
}

} // namespace
