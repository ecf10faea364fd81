// What the frequent-sentence panel asks of the core through the main
// window's handler: each change of the clerk's own groups and sentences
// reaches the simulated service, which holds the result, and its answer
// comes back to the main window; the refreshes ask again; and a handler
// without a core sends nothing.
#include "VZClerkWorkManagerSet.h"
#include "VZFrequentSentenceManagement.h"
#include "VZGlobalConfig.h"
#include "VZHttpRequest.h"
#include "VZOnlineClerkClient.h"
#include "VZOnlineClerkMainDialogHandler.h"
#include "VZOnlineClerkModule.h"
#include "vztest_pump.h"
#include "vztest_shared_server.h"
#include "vztest_web_services.h"

#include "../managers/recording_main_dialog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace sentence_panel_services_test {

constexpr int kSentenceServicesUser = 4711;
constexpr int kSentenceServicesWaitMs = 60000;

// The main window's sentence answers, one line each with its values.
class SentenceAnswerWindow : public NameRecordingMainDialog
{
public:
    std::vector<std::string> lines;
    void onFrequentSentenceError(int32_t operation, int32_t code, const std::string& message) override
    {
        lines.push_back("error " + std::to_string(operation) + " " + std::to_string(code) + " " + message);
    }
    void onFrequentSentenceAdded(int32_t group, int32_t id, const std::string& title,
                                 const std::string& content) override
    {
        lines.push_back("added " + std::to_string(group) + " " + std::to_string(id) + " " + title + "|" +
                        content);
    }
    void onFrequentSentenceModified(int32_t group, int32_t id, const std::string& title,
                                    const std::string& content) override
    {
        lines.push_back("modified " + std::to_string(group) + " " + std::to_string(id) + " " + title + "|" +
                        content);
    }
    void onFrequentSentenceDeleted(int32_t group, int32_t id) override
    {
        lines.push_back("deleted " + std::to_string(group) + " " + std::to_string(id));
    }
    void onFrequentSentenceGroupAdded(int32_t group, const std::string& name) override
    {
        lines.push_back("groupAdded " + std::to_string(group) + " " + name);
    }
    void onFrequentSentenceGroupModified(int32_t group, const std::string& name) override
    {
        lines.push_back("groupModified " + std::to_string(group) + " " + name);
    }
    void onFrequentSentenceGroupDeleted(int32_t group) override
    {
        lines.push_back("groupDeleted " + std::to_string(group));
    }
    int reloadFrequentSentences() override
    {
        lines.push_back("reload");
        return 0;
    }
    int onFrequentSentencesLoaded(int32_t site) override
    {
        lines.push_back("loaded " + std::to_string(site));
        return 0;
    }
};

class SentencePanelServices : public vztest::SharedServerTest<vztest::WebServices>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(s_server, nullptr);
        ASSERT_EQ(s_server->control("reset"), "ok");
        const std::string base = s_server->url("");
        CVZGlobalConfig::buildEndpoints(base.substr(std::string("http://").size()));
        vzuibase::registerCreator(typeid(CVZOnlineClerkMainDialogBase), &makeWindow);
        client = std::make_unique<CVZOnlineClerkClient>();
        module = &client->clerkModule();
        CVZUserInfo user;
        user.setKey(CVZContact::KindClerk, kSentenceServicesUser);
        user.setCompanyId(77);
        module->setUserInfo(user);
        auto owned = std::make_unique<CVZClerkWorkManagers>(module);
        managers = owned.get();
        module->setWorkManagers(std::move(owned));
        ASSERT_EQ(client->createMainDialog(), 0);
        window = dynamic_cast<SentenceAnswerWindow*>(client->mainDialog());
        ASSERT_NE(window, nullptr);
        managers->setMainDialog(window);
        handler = dynamic_cast<IVZOnlineClerkMainDialogHandler*>(window->handler());
        ASSERT_NE(handler, nullptr);
    }
    void TearDown() override
    {
        EXPECT_TRUE(idle());
        managers->setMainDialog(nullptr);
        delete window;
        client.reset();
        vzuibase::registerCreator(typeid(CVZOnlineClerkMainDialogBase), nullptr);
        CVZGlobalConfig::buildEndpoints(std::string());
    }

    static bool idle()
    {
        return vztest::pumpUntil(
            [] {
                return CVZHttpRequestAsync::freeSlots() == HTTPREQ_SLOTS &&
                       CVZHttpRequestAsync::waitingCount() == 0;
            },
            kSentenceServicesWaitMs);
    }
    // The window's next answer after the request that ran.
    std::string nextAnswer()
    {
        const size_t want = m_seen + 1;
        EXPECT_TRUE(vztest::pumpUntil([&] { return window->lines.size() >= want; }, kSentenceServicesWaitMs));
        return window->lines.size() >= want ? window->lines[m_seen++] : std::string();
    }
    QJsonObject book()
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(s_server->control(
                                           "sentences?user=" + std::to_string(kSentenceServicesUser))))
            .object();
    }

    std::unique_ptr<CVZOnlineClerkClient> client;
    CVZOnlineClerkModule* module = nullptr;
    CVZClerkWorkManagers* managers = nullptr;
    SentenceAnswerWindow* window = nullptr;
    IVZOnlineClerkMainDialogHandler* handler = nullptr;

private:
    static vzuibase::CVZDialogBase* makeWindow() { return new SentenceAnswerWindow; }
    size_t m_seen = 0;
};

int sentenceServicesIdOf(const std::string& answer)
{
    // "<what> <id> ..." : the first number.
    const size_t space = answer.find(' ');
    return space == std::string::npos ? -1 : std::atoi(answer.c_str() + space + 1);
}

TEST_F(SentencePanelServices, OwnGroupsAndSentencesChangeAtTheServiceAndTheAnswersComeBack)
{
    ASSERT_EQ(handler->addFrequentSentenceGroup("问候 & <b>"), 0);
    const std::string added = nextAnswer();
    ASSERT_EQ(added.rfind("groupAdded ", 0), 0u) << added;
    const int group = sentenceServicesIdOf(added);
    EXPECT_EQ(added, "groupAdded " + std::to_string(group) + " 问候 & <b>");

    ASSERT_TRUE(handler->updateFrequentSentenceGroup(group, "招呼"));
    EXPECT_EQ(nextAnswer(), "groupModified " + std::to_string(group) + " 招呼");

    ASSERT_EQ(handler->addFrequentSentence(group, "标题", "您好=1&x=2"), 0);
    const std::string sentence = nextAnswer();
    ASSERT_EQ(sentence.rfind("added " + std::to_string(group) + " ", 0), 0u) << sentence;
    const int sentenceId = std::atoi(sentence.c_str() + ("added " + std::to_string(group) + " ").size());
    EXPECT_EQ(sentence,
              "added " + std::to_string(group) + " " + std::to_string(sentenceId) + " 标题|您好=1&x=2");

    ASSERT_TRUE(handler->updateFrequentSentence(group, group, sentenceId, "新标题", "新内容"));
    EXPECT_EQ(nextAnswer(),
              "modified " + std::to_string(group) + " " + std::to_string(sentenceId) + " 新标题|新内容");
    const QJsonArray groups = book().value("groups").toArray();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].toObject().value("name").toString(), "招呼");
    EXPECT_TRUE(QJsonDocument(book()).toJson().contains("新内容"));

    ASSERT_TRUE(handler->deleteFrequentSentence(group, sentenceId));
    EXPECT_EQ(nextAnswer(), "deleted " + std::to_string(group) + " " + std::to_string(sentenceId));
    EXPECT_FALSE(QJsonDocument(book()).toJson().contains("新内容"));

    ASSERT_TRUE(handler->deleteFrequentSentenceGroup(group));
    EXPECT_EQ(nextAnswer(), "groupDeleted " + std::to_string(group));
    EXPECT_TRUE(book().value("groups").toArray().isEmpty());

    // The refreshes ask again and are answered.
    EXPECT_EQ(handler->checkoutMySentences(), 0);
    EXPECT_EQ(nextAnswer(), "reload");
    EXPECT_EQ(handler->checkoutWebsiteSentences(3), 0);
    EXPECT_EQ(nextAnswer(), "loaded 3");
    // Nothing kept on this computer: nothing goes up.
    EXPECT_EQ(handler->uploadLocalSentences(), -1);
}

TEST_F(SentencePanelServices, ARefusedChangeComesBackAsTheErrorOfItsOperation)
{
    ASSERT_EQ(s_server->control("fault?mode=refuse&count=1"), "ok");
    ASSERT_TRUE(handler->deleteFrequentSentence(5, 6));
    const std::string answer = nextAnswer();
    EXPECT_EQ(answer.rfind("error 7 ", 0), 0u) << answer;
}

TEST(SentencePanelServicesWithoutCore, NothingIsSent)
{
    CVZOnlineClerkMainDialogHandler handler;
    EXPECT_EQ(handler.addFrequentSentence(1, "t", "c"), -1);
    EXPECT_EQ(handler.addFrequentSentenceGroup("g"), -1);
    EXPECT_FALSE(handler.updateFrequentSentenceGroup(1, "g"));
    EXPECT_FALSE(handler.deleteFrequentSentenceGroup(1));
    EXPECT_FALSE(handler.updateFrequentSentence(1, 2, 3, "t", "c"));
    EXPECT_FALSE(handler.deleteFrequentSentence(1, 3));
    EXPECT_EQ(handler.checkoutWebsiteSentences(1), -1);
    EXPECT_EQ(handler.checkoutMySentences(), -1);
    EXPECT_EQ(handler.uploadLocalSentences(), -1);
}

} // namespace sentence_panel_services_test
