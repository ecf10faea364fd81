// Frequent sentences against the simulated web API (tests/service/
// web_services.py): personal groups and sentences changed with the service
// holding the result, the service's refusals reaching the window, each web
// site's sentences, and the one-time upload of the local sentences on both
// paths (the service's 1502 and the clerk's consent), exactly once, and again
// after an attempt that failed.

#include "managers_env.h"

#include "VZFrequentSentenceManagement.h"
#include "VZHttpRequest.h"
#include "VZMD5.h"
#include "vztest_web_services.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <ctime>

using managertest::FakeModule;

namespace {

constexpr int kWaitMs = 60000;
constexpr int kUserId = 900; // FakeModule's user
constexpr const char* kKey = "5e0a1c7b93d4";

using vztest::WebServices;

// The module's addresses as the clerk module signs them, with a key the test
// may change.
class SigningModule : public FakeModule
{
public:
    const WebServices* service = nullptr;
    std::string key = kKey;
    std::string frequentPhraseUrl(const char* act) const override
    {
        const int now = int(std::time(nullptr));
        const std::string signature = CVZMD5::hex(std::to_string(userKey().id) + std::to_string(companyId()) +
                                                  key + std::to_string(now));
        return service->api("userFrequentPhrase&userid=" + std::to_string(userKey().id) +
                            "&companyid=" + std::to_string(companyId()) + "&time=" + std::to_string(now) +
                            "&signature=" + signature + "&act=" + act);
    }
    std::string websitePhraseUrl(int websiteId) const override
    {
        return service->api("getFrequentPhrase&cfgid=1&companyid=77&webid=" + std::to_string(websiteId));
    }
};

// What the window was told about sentences, one line per call with its values.
class SentenceWindow : public managertest::RecordingMainWindow
{
public:
    std::vector<std::string> lines;
    int countPrefix(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& line : lines)
            n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    void add(std::string line) { lines.push_back(std::move(line)); }

    int onFrequentSentencesLoaded(int32_t site) override
    {
        add("loaded " + std::to_string(site));
        return 0;
    }
    int onPublicSentenceError(int32_t site, int32_t code) override
    {
        add("publicError " + std::to_string(site) + " " + std::to_string(code));
        return 0;
    }
    void onFrequentSentenceError(int32_t kind, int32_t code, const std::string& message) override
    {
        add("error " + std::to_string(kind) + " " + std::to_string(code) + " " + message);
    }
    void onFrequentSentenceAdded(int32_t group, int32_t id, const std::string& title,
                                 const std::string& content) override
    {
        add("added " + std::to_string(group) + " " + std::to_string(id) + " " + title + "|" + content);
    }
    void onFrequentSentenceModified(int32_t group, int32_t id, const std::string& title,
                                    const std::string& content) override
    {
        add("modified " + std::to_string(group) + " " + std::to_string(id) + " " + title + "|" + content);
    }
    void onFrequentSentenceDeleted(int32_t group, int32_t id) override
    {
        add("deleted " + std::to_string(group) + " " + std::to_string(id));
    }
    void onFrequentSentenceGroupAdded(int32_t group, const std::string& name) override
    {
        add("groupAdded " + std::to_string(group) + " " + name);
    }
    void onFrequentSentenceGroupModified(int32_t group, const std::string& name) override
    {
        add("groupModified " + std::to_string(group) + " " + name);
    }
    void onFrequentSentenceGroupDeleted(int32_t group) override
    {
        add("groupDeleted " + std::to_string(group));
    }
    void askSynchronizeSentences() override { add("ask"); }
    int reloadFrequentSentences() override
    {
        add("reload");
        return 0;
    }
};

class Sentences : public vztest::SharedServerTest<WebServices>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(s_server, nullptr);
        ASSERT_EQ(s_server->control("reset"), "ok");
        CVZFrequentSentenceManagement::forgetQuestionAsked();
        module.service = s_server.get();
        module.dialog = &window;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        manager = std::make_unique<CVZFrequentSentenceManagement>();
        manager->setModule(&module);
        manager->setDatabase(db);
    }
    void TearDown() override
    {
        EXPECT_TRUE(idle());
        manager.reset();
        sqlite3_close(db);
    }

    // Every transfer of the pool has ended and its reply was handled.
    static bool idle()
    {
        return vztest::pumpUntil(
            [] {
                return CVZHttpRequestAsync::freeSlots() == HTTPREQ_SLOTS &&
                       CVZHttpRequestAsync::waitingCount() == 0;
            },
            kWaitMs);
    }
    bool waitForLines(size_t count)
    {
        return vztest::pumpUntil([&] { return window.lines.size() >= count; }, kWaitMs);
    }
    // Runs an operation and waits for the one window call it ends in.
    std::string expectOne(const std::function<void()>& operation)
    {
        const size_t before = window.lines.size();
        operation();
        EXPECT_TRUE(waitForLines(before + 1));
        EXPECT_TRUE(idle());
        return window.lines.size() > before ? window.lines[before] : std::string();
    }
    QJsonObject book()
    {
        return QJsonDocument::fromJson(
                   QByteArray::fromStdString(s_server->control("sentences?user=" + std::to_string(kUserId))))
            .object();
    }
    WebServices& service() { return *s_server; }
    void sql(const std::string& statement)
    {
        ASSERT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << statement;
    }
    int markerRows()
    {
        sqlite3_stmt* s = nullptr;
        int rows = -1;
        if (sqlite3_prepare_v2(db, "select count(*) from SentenceUpdate", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            rows = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        return rows;
    }
    // The local tables as an older client left them: groups, and `count`
    // sentences spread over them, the first with a NULL content.
    void seedLocal(const std::vector<std::string>& groups, int count)
    {
        sql("create table FrequentSentenceCategory( id INTEGER PRIMARY KEY AUTOINCREMENT, name nvarchar(120) "
            "NOT "
            "NULL)");
        sql("create table FrequentSentenceRecord(id INTEGER PRIMARY KEY AUTOINCREMENT,category INTEGER NOT "
            "NULL "
            "DEFAULT 1, 'title' nvarchar(250) NOT NULL DEFAULT \"\",content text)");
        for (size_t i = 0; i < groups.size(); ++i)
            sql("insert into FrequentSentenceCategory(id, name) values(" + std::to_string(i + 1) + ", '" +
                groups[i] + "')");
        sql("insert into FrequentSentenceRecord(category, title, content) values(1, 'null', NULL)");
        for (int i = 1; i < count; ++i)
            sql("insert into FrequentSentenceRecord(category, title, content) values(" +
                std::to_string(1 + i % int(groups.size())) + ", 't" + std::to_string(i) + "', 'it''s #" +
                std::to_string(i) + " & more')");
    }
    bool waitForUploadEnd()
    {
        return vztest::pumpUntil([&] { return !manager->uploadRunning(); }, kWaitMs) && idle();
    }
    int syncs(const char* act) { return book().value("syncs").toObject().value(act).toInt(); }

    SigningModule module;
    SentenceWindow window;
    sqlite3* db = nullptr;
    std::unique_ptr<CVZFrequentSentenceManagement> manager;
};

TEST_F(Sentences, GroupsAndSentencesAreAddedChangedMovedAndDeletedWithTheServiceHoldingTheResult)
{
    const std::string name = "常用 & 问候=1";
    ASSERT_EQ(manager->addGroup(name), 0);
    ASSERT_TRUE(waitForLines(1) && idle());
    ASSERT_EQ(manager->personalGroups().size(), 1u);
    const int first = manager->personalGroups().front()->id();
    EXPECT_EQ(window.lines.back(), "groupAdded " + std::to_string(first) + " " + name);
    expectOne([&] { manager->addGroup("second"); });
    const int second = manager->personalGroups().back()->id();

    const std::string added = expectOne([&] { manager->addPhrase(first, "t&1", "a=b&c d"); });
    ASSERT_EQ(manager->personalPhrases(first).size(), 1u);
    const int phrase = manager->personalPhrases(first).front()->id();
    EXPECT_EQ(added, "added " + std::to_string(first) + " " + std::to_string(phrase) + " t&1|a=b&c d");

    EXPECT_EQ(expectOne([&] { manager->updateGroup(second, "售后"); }),
              "groupModified " + std::to_string(second) + " 售后");
    EXPECT_EQ(expectOne([&] { manager->updatePhrase(first, first, phrase, "t2", "改"); }),
              "modified " + std::to_string(first) + " " + std::to_string(phrase) + " t2|改");

    // A move: the old group loses it, then the new one gains it.
    const size_t before = window.lines.size();
    ASSERT_TRUE(manager->updatePhrase(first, second, phrase, "t3", "moved"));
    ASSERT_TRUE(waitForLines(before + 2) && idle());
    EXPECT_EQ(window.lines[before], "deleted " + std::to_string(first) + " " + std::to_string(phrase));
    EXPECT_EQ(window.lines[before + 1],
              "added " + std::to_string(second) + " " + std::to_string(phrase) + " t3|moved");
    EXPECT_TRUE(manager->personalPhrases(first).empty());

    QJsonArray phrases = book().value("phrases").toArray();
    ASSERT_EQ(phrases.size(), 1);
    EXPECT_EQ(phrases[0].toObject().value("groupid").toInt(), second);
    EXPECT_EQ(phrases[0].toObject().value("content").toString(), "moved");
    EXPECT_EQ(book().value("groups").toArray()[0].toObject().value("name").toString().toStdString(), name);

    // A fresh manager reads the same back from the service.
    CVZFrequentSentenceManagement reader;
    reader.setModule(&module);
    reader.checkoutMyPhraseList();
    ASSERT_TRUE(vztest::pumpUntil([&] { return window.countPrefix("reload") == 1; }, kWaitMs) && idle());
    ASSERT_EQ(reader.personalGroups().size(), 2u);
    EXPECT_EQ(reader.personalGroups().back()->name(), "售后");
    ASSERT_EQ(reader.personalPhrases(second).size(), 1u);
    EXPECT_EQ(reader.personalPhrases(second).front()->title(), "t3");
    EXPECT_EQ(reader.personalPhrases(second).front()->personal(), 1);

    // Two list requests under way at once leave one copy of each sentence.
    reader.checkoutMyPhraseList();
    reader.checkoutMyPhraseList();
    ASSERT_TRUE(vztest::pumpUntil([&] { return window.countPrefix("reload") == 3; }, kWaitMs) && idle());
    EXPECT_EQ(reader.personalGroups().size(), 2u);
    EXPECT_EQ(reader.personalPhrases(second).size(), 1u);

    EXPECT_EQ(expectOne([&] { manager->deletePhrase(second, phrase); }),
              "deleted " + std::to_string(second) + " " + std::to_string(phrase));
    manager->addPhrase(first, "", "stays with the group");
    ASSERT_TRUE(idle());
    EXPECT_EQ(expectOne([&] { manager->deleteGroup(first); }), "groupDeleted " + std::to_string(first));
    EXPECT_TRUE(manager->personalPhrases(first).empty()) << "the group's sentences go with it";
    ASSERT_EQ(manager->personalGroups().size(), 1u);
    EXPECT_EQ(book().value("groups").toArray().size(), 1);
    EXPECT_TRUE(book().value("phrases").toArray().isEmpty());
}

TEST_F(Sentences, RefusalsAndBrokenRepliesReachTheWindowAndChangeNothing)
{
    struct Case
    {
        const char* what;
        std::string fault; // "" none
        std::string key;
        std::string line; // "" nothing shown
    };
    const std::vector<Case> cases = {
        {"unknown group", "", kKey, "error 3 1202 no such group"},
        {"wrong signing key", "", "000000000000", "error 3 1101 signature mismatch"},
        {"status 500", "mode=500", kKey, "error 3 2 "},
        {"empty body", "mode=empty", kKey, "error 3 2 "},
        {"not XML", "mode=garbage", kKey, "error 3 1 "},
        {"other root", "mode=wrongroot", kKey, "error 3 1 "},
        {"errorInfo without no",
         "mode=raw&body=%3Cdata%3E%3CerrorInfo%20message%3D%22x%22%2F%3E%3C%2Fdata%3E", kKey, "error 3 3 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.lines.clear();
        module.key = c.key;
        if (!c.fault.empty()) {
            ASSERT_EQ(service().control("fault?count=1&" + c.fault), "ok");
        }
        ASSERT_TRUE(manager->updateGroup(4711, "x"));
        ASSERT_TRUE(waitForLines(1) && idle());
        EXPECT_EQ(window.lines, std::vector<std::string>{c.line});
    }
    EXPECT_TRUE(manager->personalGroups().empty());

    // errorInfo numbered 0 is neither an error nor applied.
    window.lines.clear();
    module.key = kKey;
    ASSERT_EQ(
        service().control("fault?count=1&mode=raw&body=%3Cdata%3E%3CerrorInfo%20no%3D%220%22%2F%3E%3C"
                          "phraseGroup%3E%3CgroupId%3E5%3C%2FgroupId%3E%3C%2FphraseGroup%3E%3C%2Fdata%3E"),
        "ok");
    manager->addGroup("ignored");
    ASSERT_TRUE(idle());
    vztest::pumpFor(50);
    EXPECT_TRUE(window.lines.empty());
    EXPECT_TRUE(manager->personalGroups().empty());
}

TEST_F(Sentences, EachWebSiteIsFilledUnderTheIdsItsReplyCarriesAndRefreshedAlone)
{
    EXPECT_EQ(expectOne([&] { manager->checkoutFrequentSentenceList(3); }), "loaded 3");
    EXPECT_EQ(expectOne([&] { manager->checkoutFrequentSentenceList(5); }), "loaded 5");
    ASSERT_EQ(manager->websiteGroups(3).size(), 2u);
    EXPECT_EQ(manager->websiteGroups(3).front()->count(), 2);
    ASSERT_EQ(manager->websitePhrases(31).size(), 2u);
    EXPECT_EQ(manager->websitePhrases(31).front()->content(), "您好 & 欢迎");
    EXPECT_EQ(manager->websitePhrases(31).back()->content(), "a=b <c>");
    EXPECT_EQ(manager->websitePhrases(31).front()->personal(), 0);
    EXPECT_EQ(manager->websitePhrases(51).size(), 1u);

    // A reply for site 5 whose groups say site 7 files them under 7.
    const std::string other =
        "fault?count=1&mode=raw&body=" +
        std::string("%3Cdata%3E%3CfrequentPhraseGroup%3E%3Citem%3E%3Cid%3E71%3C%2Fid%3E%3C"
                    "websiteid%3E7%3C%2Fwebsiteid%3E%3C%2Fitem%3E%3C%2FfrequentPhraseGroup%3E"
                    "%3C%2Fdata%3E");
    ASSERT_EQ(service().control(other), "ok");
    EXPECT_EQ(expectOne([&] { manager->checkoutFrequentSentenceList(5); }), "loaded 5");
    EXPECT_TRUE(manager->websiteGroups(5).empty());
    EXPECT_TRUE(manager->websitePhrases(51).empty());
    ASSERT_EQ(manager->websiteGroups(7).size(), 1u);
    EXPECT_EQ(manager->websiteGroups(3).size(), 2u) << "other sites stay";
    EXPECT_EQ(manager->websitePhrases(31).size(), 2u);

    // 1502 is no error, a failure is; both announce the site as loaded.
    window.lines.clear();
    ASSERT_EQ(
        service().control("fault?count=1&mode=raw&body=%3Cdata%3E%3CerrorInfo%20no%3D%221502%22%2F%3E%3C%2F"
                          "data%3E"),
        "ok");
    manager->checkoutFrequentSentenceList(3);
    ASSERT_TRUE(idle());
    ASSERT_EQ(service().control("fault?count=1&mode=500"), "ok");
    manager->checkoutFrequentSentenceList(5);
    ASSERT_TRUE(waitForLines(3) && idle());
    EXPECT_EQ(window.lines, (std::vector<std::string>{"loaded 3", "publicError 5 2", "loaded 5"}));
    EXPECT_TRUE(manager->websiteGroups(3).empty()) << "dropped when the request started";
}

TEST_F(Sentences, TheServicesRequestUploadsOnceInBatchesOfAHundredWithNullAsEmpty)
{
    seedLocal({"默认分组", "售后"}, 250);
    ASSERT_EQ(service().control("upload_due?user=900&due=1"), "ok");
    manager->checkoutMyPhraseList();
    ASSERT_TRUE(vztest::pumpUntil([&] { return manager->uploadRunning(); }, kWaitMs));
    ASSERT_TRUE(waitForUploadEnd());

    EXPECT_EQ(syncs("sync_group"), 1);
    EXPECT_EQ(syncs("sync_phrase"), 3) << "100, 100 and 50";
    const QJsonObject held = book();
    EXPECT_EQ(held.value("groups").toArray().size(), 2);
    const QJsonArray phrases = held.value("phrases").toArray();
    ASSERT_EQ(phrases.size(), 250);
    // The batches go out without waiting for each other and reach the
    // service in any order; within a batch the sentences keep theirs.
    const auto titleAt = [&](int i) {
        return i >= 0 && i < phrases.size() ? phrases[i].toObject().value("title").toString() : QString();
    };
    const auto indexOf = [&](const QString& title) {
        for (int i = 0; i < phrases.size(); ++i)
            if (titleAt(i) == title)
                return i;
        return -1;
    };
    const int first = indexOf("null");
    ASSERT_GE(first, 0);
    EXPECT_EQ(phrases[first].toObject().value("content").toString(), "") << "a NULL column is an empty text";
    EXPECT_EQ(phrases[first + 1].toObject().value("content").toString(), "it's #2 & more") << "group 1 first";
    EXPECT_EQ(titleAt(indexOf("t248") + 1), "t1") << "a batch runs on into the next group";
    EXPECT_EQ(window.countPrefix("groupAdded"), 2);
    EXPECT_EQ(window.countPrefix("added"), 250);
    EXPECT_EQ(window.countPrefix("ask"), 0) << "the service asked: no question";
    EXPECT_EQ(markerRows(), 1);

    // Once done, a list reply only reloads.
    window.lines.clear();
    manager->checkoutMyPhraseList();
    ASSERT_TRUE(waitForLines(1) && idle());
    EXPECT_EQ(window.lines, std::vector<std::string>{"reload"});
    EXPECT_EQ(syncs("sync_group"), 1);
}

TEST_F(Sentences, TheClerksConsentUploadsOnceAndAGroupTheServiceHoldsIsNotShownTwice)
{
    seedLocal({"默认分组"}, 3);
    manager->addGroup("默认分组"); // the clerk's personal group of that name on the service
    ASSERT_TRUE(idle());
    const int held = manager->personalGroups().front()->id();
    window.lines.clear();

    manager->checkoutMyPhraseList();
    ASSERT_TRUE(waitForLines(2) && idle());
    EXPECT_EQ(window.lines, (std::vector<std::string>{"reload", "ask"}));
    manager->checkoutMyPhraseList();
    ASSERT_TRUE(waitForLines(3) && idle());
    EXPECT_EQ(window.countPrefix("ask"), 1) << "asked once per run of the program";
    EXPECT_EQ(markerRows(), 0) << "a question ignored leaves no trace";

    window.lines.clear();
    ASSERT_EQ(manager->synchronizeSentences(), 0);
    EXPECT_EQ(manager->synchronizeSentences(), -1) << "one upload at a time";
    ASSERT_TRUE(waitForUploadEnd());
    EXPECT_EQ(window.countPrefix("groupAdded"), 0);
    EXPECT_EQ(window.countPrefix("added " + std::to_string(held) + " "), 3);
    EXPECT_EQ(book().value("phrases").toArray().size(), 3);
    EXPECT_EQ(markerRows(), 1);

    // The next run of the program does not ask again.
    CVZFrequentSentenceManagement::forgetQuestionAsked();
    window.lines.clear();
    manager->checkoutMyPhraseList();
    ASSERT_TRUE(waitForLines(1) && idle());
    EXPECT_EQ(window.lines, std::vector<std::string>{"reload"});
    EXPECT_EQ(manager->synchronizeSentences(), -1);
}

TEST_F(Sentences, AFailedAttemptLeavesNoMarkerAndTheNextOneUploadsWithoutDuplicates)
{
    seedLocal({"默认分组", "售后"}, 150);
    ASSERT_EQ(service().control("upload_due?user=900&due=1"), "ok");
    struct Attempt
    {
        const char* what;
        std::string fault;
    };
    // Requests of one attempt: the list (1502), the groups, then two batches.
    for (const Attempt& a : {Attempt{"groups refused", "fault?count=1&skip=1&mode=500"},
                             Attempt{"second batch refused", "fault?count=1&skip=3&mode=garbage"}}) {
        SCOPED_TRACE(a.what);
        ASSERT_EQ(service().control(a.fault), "ok");
        manager->checkoutMyPhraseList();
        ASSERT_TRUE(vztest::pumpUntil([&] { return manager->uploadRunning(); }, kWaitMs));
        ASSERT_TRUE(waitForUploadEnd());
        EXPECT_EQ(markerRows(), 0);
    }
    ASSERT_EQ(service().control("upload_due?user=900&due=1"), "ok");
    manager->checkoutMyPhraseList();
    ASSERT_TRUE(vztest::pumpUntil([&] { return manager->uploadRunning(); }, kWaitMs));
    ASSERT_TRUE(waitForUploadEnd());
    EXPECT_EQ(markerRows(), 1);
    EXPECT_EQ(book().value("groups").toArray().size(), 2);
    EXPECT_EQ(book().value("phrases").toArray().size(), 150) << "a repeated upload creates nothing twice";

    manager->checkoutMyPhraseList();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(manager->uploadRunning());
    EXPECT_EQ(markerRows(), 1);
}

TEST_F(Sentences, ResultsOtherThanOneAddNothingAndKeepTheirSentencesBack)
{
    // Groups 1 ("默认分组": sentences 1 and 3) and 2 ("售后": 2 and 4).
    seedLocal({"默认分组", "售后"}, 4);
    ASSERT_EQ(service().control("upload_due?user=900&due=1"), "ok");
    // The list answers 1502; the groups' reply accepts group 1 only, under an
    // id the service's book does not hold, so that its sentences come back
    // with result 0.
    ASSERT_EQ(service().control("fault?count=1&skip=1&mode=raw&body=" +
                                QUrl::toPercentEncoding("<data><phraseGroup>"
                                                        "<item><localGid>1</localGid><serverGroupId>901"
                                                        "</serverGroupId><result>1</result></item>"
                                                        "<item><localGid>2</localGid><serverGroupId>902"
                                                        "</serverGroupId><result>0</result></item>"
                                                        "</phraseGroup></data>")
                                    .toStdString()),
              "ok");
    manager->checkoutMyPhraseList();
    ASSERT_TRUE(vztest::pumpUntil([&] { return manager->uploadRunning(); }, kWaitMs));
    ASSERT_TRUE(waitForUploadEnd());

    EXPECT_EQ(window.lines, std::vector<std::string>{"groupAdded 901 默认分组"});
    EXPECT_EQ(manager->personalGroups().size(), 1u);
    EXPECT_TRUE(manager->personalPhrases(901).empty()) << "their results were 0";
    EXPECT_EQ(syncs("sync_phrase"), 1);
    // The one batch held group 1's sentences only, under the id it was given.
    std::string batch;
    for (const QJsonValue& request :
         QJsonDocument::fromJson(QByteArray::fromStdString(service().control("log"))).array()) {
        if (request.toObject().value("query").toObject().value("act").toString() == "sync_phrase")
            batch = request.toObject().value("form").toObject().value("phrase_data").toString().toStdString();
    }
    EXPECT_NE(batch.find("<localPid>1</localPid>"), std::string::npos) << batch;
    EXPECT_NE(batch.find("<localPid>3</localPid>"), std::string::npos) << batch;
    EXPECT_EQ(batch.find("<localPid>2</localPid>"), std::string::npos) << "group 2's are kept back";
    EXPECT_EQ(batch.find("<localPid>4</localPid>"), std::string::npos);
    EXPECT_EQ(batch.find("<serverGroupId>902</serverGroupId>"), std::string::npos);
    EXPECT_TRUE(book().value("phrases").toArray().isEmpty());
    EXPECT_EQ(markerRows(), 1) << "the service answered both";
}

TEST_F(Sentences, AConsentedUploadThatFailedIsOfferedAgainInTheNextRunAndThenGoesUpOnce)
{
    seedLocal({"默认分组"}, 3);
    manager->checkoutMyPhraseList();
    ASSERT_TRUE(waitForLines(2) && idle());
    ASSERT_EQ(window.lines, (std::vector<std::string>{"reload", "ask"}));

    // The clerk consents, and the service fails the groups.
    ASSERT_EQ(service().control("fault?count=1&mode=500"), "ok");
    ASSERT_EQ(manager->synchronizeSentences(), 0);
    ASSERT_TRUE(waitForUploadEnd());
    EXPECT_EQ(markerRows(), 0) << "nothing was accepted";
    EXPECT_TRUE(book().value("groups").toArray().isEmpty());

    // Asked once per run: this run does not ask again.
    window.lines.clear();
    manager->checkoutMyPhraseList();
    ASSERT_TRUE(waitForLines(1) && idle());
    EXPECT_EQ(window.lines, std::vector<std::string>{"reload"});

    // The next run asks again, and the upload goes through once.
    CVZFrequentSentenceManagement::forgetQuestionAsked();
    window.lines.clear();
    manager->checkoutMyPhraseList();
    ASSERT_TRUE(waitForLines(2) && idle());
    EXPECT_EQ(window.lines, (std::vector<std::string>{"reload", "ask"}));
    ASSERT_EQ(manager->synchronizeSentences(), 0);
    ASSERT_TRUE(waitForUploadEnd());
    EXPECT_EQ(markerRows(), 1);
    EXPECT_EQ(book().value("groups").toArray().size(), 1);
    EXPECT_EQ(book().value("phrases").toArray().size(), 3);
    EXPECT_EQ(syncs("sync_group"), 1) << "the failed attempt never reached the book";
    EXPECT_EQ(manager->synchronizeSentences(), -1) << "done";
}

TEST_F(Sentences, ANewUserGetsBothTablesAndTheDefaultGroupAndAnOldSentenceTableJoinsIt)
{
    CVZFrequentSentenceStore store;
    store.setModule(&module);
    store.setDatabase(db);
    sql("create table FrequentSentenceRecord(id INTEGER PRIMARY KEY AUTOINCREMENT, content text)");
    sql("insert into FrequentSentenceRecord(content) values('old one')");
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.group(1).name(), "默认分组");
    ASSERT_EQ(store.phrasesOf(1).size(), 1u);
    EXPECT_EQ(store.phrasesOf(1).front()->content(), "old one");
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.phrasesOf(1).size(), 1u) << "a second load does not double the sentences";
    EXPECT_EQ(store.buildGroupUploadXml(),
              "<data>\n    <phraseGroup>\n        <item>\n            <name>默认分组</name>\n"
              "            <localGid>1</localGid>\n        </item>\n    </phraseGroup>\n</data>\n");
    EXPECT_EQ(CVZFrequentSentenceStore::buildPhraseUploadXml({}), "");
    const std::string quoted = "it's <b> & \"q\"";
    ASSERT_GT(store.addPhrase(1, quoted, quoted), 0);
    EXPECT_NE(
        CVZFrequentSentenceStore::buildPhraseUploadXml({{7, 2, quoted, quoted}}).find("&lt;b&gt; &amp; "),
        std::string::npos);
    store.setDatabase(nullptr);
    EXPECT_FALSE(store.load());
}

TEST_F(Sentences, WithoutModuleNothingStartsAndAGoneManagerDropsItsReplies)
{
    CVZFrequentSentenceManagement lone;
    EXPECT_EQ(lone.addGroup("x"), -1);
    EXPECT_FALSE(lone.updateGroup(1, "x"));
    EXPECT_FALSE(lone.deletePhrase(1, 2));
    EXPECT_EQ(lone.isSentenceUploadDone(), -1);
    EXPECT_EQ(lone.markSentenceUploadDone(), -1);

    manager->addGroup("in flight");
    manager->checkoutFrequentSentenceList(3);
    manager.reset();
    ASSERT_TRUE(idle());
    vztest::pumpFor(50);
    EXPECT_TRUE(window.lines.empty());
}

} // namespace

namespace {

TEST_F(Sentences, TheManagerSetHandsTheDatabaseAtTheStartAndForgetsItAtLogout)
{
    CVZClerkWorkManagers set(&module);
    set.startSession(db);
    EXPECT_EQ(set.sentenceManagement(), &set.frequentSentences());
    EXPECT_EQ(set.frequentSentences().isSentenceUploadDone(), 0) << "the marker table is made";
    set.stopSession();
    EXPECT_EQ(set.frequentSentences().isSentenceUploadDone(), 0) << "a retry keeps the database";
    set.clear();
    EXPECT_EQ(set.frequentSentences().isSentenceUploadDone(), -1) << "logout closes it";
}

} // namespace
