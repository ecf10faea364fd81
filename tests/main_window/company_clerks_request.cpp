// The company clerk list: the reply read whatever its root is called, every
// field from outside checked, and the request against the simulated web
// services (faults injected there) and an HTTPS server of an unknown CA.
#include "VZCompanyClerkManagement.h"
#include "VZHttpRequest.h"
#include "VZTransferClerkListDataModule.h"
#include "VZTransferWidget.h"

#include "store_fixture.h"
#include "vztest_child.h"
#include "vztest_hostile_visitors.h"
#include "vztest_pump.h"
#include "vztest_web_services.h"

#include <QLabel>
#include <QListView>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWaitMs = 60000;

using List = SVZCompanyClerkList;

// A core that gives a fixed address and writes down the clerks it is handed.
class RecordingCore : public IVZClerkListCore
{
public:
    std::string clerkListUrl() override { return url; }
    int addOrUpdateClerk(TVZClerkRefer clerk) override
    {
        kept.push_back(*clerk);
        return 0;
    }
    CVZContact::SVZContactKey signedInUserKey() override { return self; }

    std::string url;
    CVZContact::SVZContactKey self{CVZContact::KindClerk, 5001};
    std::vector<CVZClerk> kept;
};

std::vector<int> userIds(const std::vector<CVZClerk>& clerks)
{
    std::vector<int> ids;
    for (const CVZClerk& c : clerks)
        ids.push_back(c.key().id);
    return ids;
}

std::vector<int> listedUserIds(const QAbstractItemModel& model)
{
    std::vector<int> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.push_back(model.index(row, 0).data(RoleClerkUserId).toInt());
    return ids;
}

TEST(CompanyClerkReply, ClerksAreReadInDocumentOrderWhateverTheRootIsCalled)
{
    for (const char* root : {"data", "DATA", "clerks", "x"}) {
        SCOPED_TRACE(root);
        const std::string body =
            std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><") + root +
            "><a UserId=\"12\" ClerkId=\"900\" ClerkName=\"李华\" ClerkNickName=\"华华\" "
            "TalkVisitorCount=\"3\" Status=\"2\"/><b UserId=\"7\" Status=\"1\"/>"
            "<errorInfo UserId=\"9\"/></" +
            root + ">";
        const List list = CVZCompanyClerkManagement::parseClerkList(QByteArray::fromStdString(body));
        ASSERT_EQ(list.kind, List::Clerks);
        EXPECT_EQ(userIds(list.clerks), (std::vector<int>{12, 7, 9}));
        const CVZClerk& first = list.clerks[0];
        EXPECT_EQ(first.key().kind, CVZContact::KindClerk);
        EXPECT_EQ(first.clerkId(), 900);
        EXPECT_EQ(first.name(), "李华");
        EXPECT_EQ(first.nickName(), "华华");
        EXPECT_EQ(first.talkVisitorCount(), 3);
        EXPECT_EQ(first.status(), 2);
    }
}

TEST(CompanyClerkReply, FieldsThatAreMissingOrNoNumbersReadAsZeroOrEmpty)
{
    struct Case
    {
        const char* what;
        const char* attributes;
        int clerkId;
        int count;
        int status;
    };
    const Case cases[] = {
        {"nothing but the user id", "", 0, 0, 0},
        {"trailing letters", "ClerkId=\"12abc\" TalkVisitorCount=\"3x\" Status=\"1 \"", 0, 0, 0},
        {"empty values", "ClerkId=\"\" TalkVisitorCount=\"\" Status=\"\"", 0, 0, 0},
        {"beyond 32 bits", "ClerkId=\"99999999999\" TalkVisitorCount=\"-2147483649\" Status=\"4294967297\"",
         0, 0, 0},
        {"hexadecimal and exponent", "ClerkId=\"0x10\" TalkVisitorCount=\"1e3\" Status=\"+\"", 0, 0, 0},
        {"the edges of 32 bits", "ClerkId=\"2147483647\" TalkVisitorCount=\"-2147483648\" Status=\"+3\"",
         2147483647, -2147483648LL, 3},
        {"a state the dialog does not know", "Status=\"9\"", 0, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string body = std::string("<data><clerk UserId=\"5\" ") + c.attributes + "/></data>";
        const List list = CVZCompanyClerkManagement::parseClerkList(QByteArray::fromStdString(body));
        ASSERT_EQ(list.kind, List::Clerks);
        ASSERT_EQ(list.clerks.size(), 1u);
        EXPECT_EQ(list.clerks[0].clerkId(), c.clerkId);
        EXPECT_EQ(list.clerks[0].talkVisitorCount(), c.count);
        EXPECT_EQ(list.clerks[0].status(), c.status);
        EXPECT_EQ(list.clerks[0].name(), "");
        EXPECT_EQ(list.clerks[0].nickName(), "");
    }
}

TEST(CompanyClerkReply, AnElementWithoutAUsableUserIdNamesNoClerk)
{
    const List list = CVZCompanyClerkManagement::parseClerkList(
        "<data><c ClerkName=\"no id\"/><c UserId=\"abc\"/><c UserId=\"0\"/><c UserId=\"-4\"/>"
        "<c UserId=\"99999999999\"/><c UserId=\"8\" ClerkName=\"kept\"/></data>");
    ASSERT_EQ(list.kind, List::Clerks);
    EXPECT_EQ(userIds(list.clerks), std::vector<int>{8});
    EXPECT_EQ(list.skipped, 5u);
}

TEST(CompanyClerkReply, ServiceErrorsEmptyRootsAndBrokenBodiesGiveNoClerk)
{
    struct Case
    {
        const char* what;
        std::string body;
        List::EVZKind kind;
    };
    const std::string deep = vztest::repeatText("<a>", 300) + vztest::repeatText("</a>", 300);
    const std::string huge =
        "<data>" +
        vztest::repeatText("<c UserId=\"1\" ClerkName=\"xxxxxxxxxxxxxxxxxxxxxxxx\"/>",
                           static_cast<int>(CVZCompanyClerkManagement::kMaxReplyBytes / 40)) +
        "</data>";
    const Case cases[] = {
        {"a service error", "<data><errorInfo no=\"1001\" message=\"令牌无效\"/><c UserId=\"3\"/></data>",
         List::ServiceError},
        {"a root without children", "<data/>", List::Empty},
        {"a root with text only", "<data>nothing here</data>", List::Empty},
        {"an empty body", "", List::Unreadable},
        {"truncated", "<data><c UserId=\"3\" ClerkName=\"a", List::Unreadable},
        {"not XML", "\x00\xff<<not xml", List::Unreadable},
        {"an HTML error page", "<html><body>502 Bad Gateway", List::Unreadable},
        {"nested too deep", deep, List::Unreadable},
        {"larger than allowed", huge, List::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const List list = CVZCompanyClerkManagement::parseClerkList(QByteArray::fromStdString(c.body));
        EXPECT_EQ(list.kind, c.kind);
        EXPECT_TRUE(list.clerks.empty());
    }
    const List error = CVZCompanyClerkManagement::parseClerkList(
        "<data><errorInfo no=\"1001\" message=\"令牌无效\"/></data>");
    EXPECT_EQ(error.errorNo, 1001);
    EXPECT_EQ(error.errorMessage, "令牌无效");
}

TEST(CompanyClerkReply, OneReplyGivesAtMostTheCapOfClerks)
{
    const int count = static_cast<int>(CVZCompanyClerkManagement::kMaxClerks) + 5;
    std::string body = "<data>";
    for (int i = 1; i <= count; ++i)
        body += "<c UserId=\"" + std::to_string(i) + "\"/>";
    body += "</data>";
    const List list = CVZCompanyClerkManagement::parseClerkList(QByteArray::fromStdString(body));
    EXPECT_EQ(list.clerks.size(), CVZCompanyClerkManagement::kMaxClerks);
    EXPECT_EQ(list.skipped, 5u);
}

// Catches what the management writes to the log.
std::vector<QString>* g_logLines = nullptr;
void keepLogLine(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (g_logLines != nullptr)
        g_logLines->push_back(text);
}

// The process-wide management with a recording core, against the simulated
// web services.
class CompanyClerkRequest : public vztest::StoreTest
{
protected:
    void SetUp() override
    {
        // The management's model stays registered with the store for the
        // process: the store fixture's check is for the views of one test.
        management = CVZCompanyClerkManagement::instance();
        vztest::StoreTest::SetUp();
        if (!services.start())
            FAIL() << "the web services did not start";
        core.url = services.api("getClerkList") +
                   "&tokenkey=" + QUrl::toPercentEncoding(QString::fromStdString(kToken)).toStdString() +
                   "&cfgid=7";
        management->setCore(&core);
        g_logLines = &logLines;
        previousHandler = qInstallMessageHandler(keepLogLine);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        g_logLines = nullptr;
        management->setCore(nullptr);
        setHttpCaFile("");
        store->clear();
    }

    // Sends one request and waits for its outcome: true when loaded.
    bool requestOnce()
    {
        QSignalSpy loaded(management, &CVZCompanyClerkManagement::clerkListLoaded);
        QSignalSpy failed(management, &CVZCompanyClerkManagement::clerkListFailed);
        management->requestClerkList();
        EXPECT_TRUE(vztest::pumpUntil([&] { return !loaded.isEmpty() || !failed.isEmpty(); }, kWaitMs))
            << "no outcome";
        return loaded.count() == 1 && failed.isEmpty();
    }

    std::vector<int> listed() const { return listedUserIds(*management->clerkListModel()); }

    const std::string kToken = "tok+en/=";
    CVZCompanyClerkManagement* management = nullptr;
    vztest::WebServices services;
    RecordingCore core;
    std::vector<QString> logLines;
    QtMessageHandler previousHandler = nullptr;
};

TEST_F(CompanyClerkRequest, EachClerkOfTheReplyGoesToTheCoreAndToTheList)
{
    ASSERT_TRUE(requestOnce());
    EXPECT_EQ(userIds(core.kept), (std::vector<int>{5001, 5002, 5003, 5004, 5005}));
    const QModelIndex li = management->clerkListModel()->indexOfKey({CVZContact::KindClerk, 5002});
    ASSERT_TRUE(li.isValid());
    EXPECT_EQ(li.data(RoleClerkName).toString(), QString::fromUtf8("李华"));
    EXPECT_EQ(li.data(RoleClerkNickName).toString(), QString::fromUtf8("华华"));
    EXPECT_EQ(li.data(RoleClerkStatus).toInt(), 2);
    EXPECT_EQ(li.data(RoleClerkId).toInt(), 9002);

    // A second opening repeats the clerks: the core hears them again, the
    // list keeps one row each.
    const size_t rows = listed().size();
    ASSERT_TRUE(requestOnce());
    EXPECT_EQ(core.kept.size(), 10u);
    EXPECT_EQ(listed().size(), rows);
}

TEST_F(CompanyClerkRequest, AFailedOrBadReplyLeavesTheListAndTheCoreAsTheyWere)
{
    ASSERT_TRUE(requestOnce());
    const std::vector<int> before = listed();
    const size_t kept = core.kept.size();
    struct Case
    {
        const char* what;
        std::string fault;
    };
    const Case cases[] = {
        {"HTTP 500", "mode=500"},
        {"not XML", "mode=garbage"},
        {"an empty body", "mode=empty"},
        {"a service error", "mode=refuse"},
        {"a redirect", "mode=redirect"},
        {"the connection closed", "mode=close"},
        {"truncated XML",
         "mode=raw&body=" + QUrl::toPercentEncoding("<data><c UserId=\"77\" Clerk").toStdString()},
        {"a body that never ends", "mode=endless"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(services.control("fault?count=1&" + c.fault), "ok");
        EXPECT_FALSE(requestOnce());
        EXPECT_EQ(listed(), before);
        EXPECT_EQ(core.kept.size(), kept);
    }
}

TEST_F(CompanyClerkRequest, TheAddressIsLoggedOnlyWithTheTokenMasked)
{
    ASSERT_EQ(services.control("fault?count=1&mode=500"), "ok");
    EXPECT_FALSE(requestOnce());
    ASSERT_FALSE(logLines.empty());
    const QString encodedToken = QUrl::toPercentEncoding(QString::fromStdString(kToken));
    for (const QString& line : logLines) {
        EXPECT_FALSE(line.contains(encodedToken)) << line.toStdString();
        EXPECT_FALSE(line.contains(QString::fromStdString(kToken))) << line.toStdString();
    }
    EXPECT_TRUE(logLines.back().contains("tokenkey=***")) << logLines.back().toStdString();
}

TEST_F(CompanyClerkRequest, OnlyHttpAndHttpsAddressesAreAsked)
{
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/x", "javascript:alert(1)", "",
                                "not a url", "http:///no-host"}) {
        SCOPED_TRACE(address);
        core.url = address;
        EXPECT_FALSE(requestOnce());
    }
    const std::string log = services.control("log");
    EXPECT_EQ(log.find("getClerkList"), std::string::npos);
}

TEST_F(CompanyClerkRequest, WithoutACoreNothingIsAskedAndTheRequestFails)
{
    management->setCore(nullptr);
    EXPECT_FALSE(requestOnce());
    EXPECT_EQ(services.control("log").find("getClerkList"), std::string::npos);
}

TEST_F(CompanyClerkRequest, AReplyForACoreThatWentChangesNothing)
{
    QSignalSpy loaded(management, &CVZCompanyClerkManagement::clerkListLoaded);
    QSignalSpy failed(management, &CVZCompanyClerkManagement::clerkListFailed);
    management->requestClerkList();
    RecordingCore next;
    management->setCore(&next);
    // A later request of the new core finishes after the abandoned one.
    next.url = core.url;
    management->requestClerkList();
    ASSERT_TRUE(loaded.wait(kWaitMs));
    EXPECT_TRUE(core.kept.empty());
    EXPECT_EQ(next.kept.size(), 5u);
    management->setCore(&core);
}

TEST_F(CompanyClerkRequest, ClerksOfAReplyThatComesWhileTheDialogIsOpenAreSortedIntoPlace)
{
    QSignalSpy loaded(management, &CVZCompanyClerkManagement::clerkListLoaded);
    CVZTransferWidget dialog(301);
    dialog.show();
    ASSERT_TRUE(vztest::pumpUntil([&] { return !loaded.isEmpty(); }, kWaitMs));
    // The service's clerks: 5001 online, 5002 busy, 5003 away, 5004 offline, 5005 online.
    std::vector<int> order;
    QAbstractItemModel* rows = dialog.clerkListView()->model();
    for (int row = 0; row < rows->rowCount(); ++row) {
        const int id = rows->index(row, 0).data(RoleClerkUserId).toInt();
        if (id >= 5001 && id <= 5005)
            order.push_back(id);
    }
    // The signed-in clerk (5001) is not offered.
    EXPECT_EQ(order, (std::vector<int>{5005, 5002, 5003, 5004}));
    EXPECT_FALSE(dialog.listFailedLabel()->isVisible());
}

// HTTPS from a server whose certificate comes from a CA nobody trusts.
TEST_F(CompanyClerkRequest, AnHttpsServerOfAnUnknownCaIsRefusedUntilItsCaIsTrusted)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kwzkf_clerks_tls_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        vztest::ChildProcess server;
        ASSERT_TRUE(server.start(
            {vztest::python3(), KWZKF_SOURCE_DIR "/tests/service/httpd.py", "--tls", dir.string()}));
        const std::string port = server.startLine("the TLS server");
        const std::string body =
            QUrl::toPercentEncoding("<data><c UserId=\"4242\" Status=\"1\"/></data>").toStdString();
        core.url = "https://127.0.0.1:" + port + "/text?tokenkey=x&body=" + body;
        EXPECT_FALSE(requestOnce());
        EXPECT_TRUE(core.kept.empty());
        EXPECT_FALSE(management->clerkListModel()->indexOfKey({CVZContact::KindClerk, 4242}).isValid());

        // The CA file is read for each request; connections already made keep theirs.
        setHttpCaFile((dir / "ca.pem").string());
        management->networkAccess()->clearConnectionCache();
        EXPECT_TRUE(requestOnce()) << (logLines.empty() ? std::string() : logLines.back().toStdString());
        EXPECT_EQ(userIds(core.kept), std::vector<int>{4242});
    }
    std::filesystem::remove_all(dir);
}

} // namespace
