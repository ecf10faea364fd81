// Frequent files and their groups against the simulated remote API: what a
// reply stores, the shown file name and address, replies that replace, and a
// failed reply that stores nothing and reaches the data queue.

#include "managers_env.h"

#include "VZGlobalConfig.h"

#include <gtest/gtest.h>

using managertest::FakeModule;

namespace {

class FrequentFiles : public managertest::ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        groups.setModule(&module);
        files.setModule(&module);
        const auto record = [this](int site, int kind, int code) { reports.push_back({site, kind, code}); };
        groups.setQueueReport(record);
        files.setQueueReport(record);
    }
    QJsonObject fileReply(int site, const QJsonArray& list)
    {
        return reply({{"this", QJsonObject{{"id", site}}}, {"err", 0}, {"FrequentFile", list}});
    }

    FakeModule module;
    CVZFrequentFileGroupManagement groups;
    CVZFrequentFileManagement files;
    std::vector<std::tuple<int, int, int>> reports;
};

TEST(FrequentFileName, TakesTheExtensionAfterTheLastDotOfTheAddress)
{
    struct Case
    {
        const char* name;
        const char* url;
        const char* shown;
    };
    for (const Case& c : {Case{"price", "/up/a.b/list.pdf", "price.pdf"}, Case{"price", "/up/list", "price"},
                          Case{"报价", "/up/x.tar.gz", "报价.gz"}, Case{"", ".doc", ".doc"}}) {
        EXPECT_EQ(CVZFrequentFileManagement::fileNameOf(c.name, c.url), c.shown) << c.url;
    }
}

TEST_F(FrequentFiles, RepliesFillTheSitesShareAndTheLaterRecordWins)
{
    service().script("CVZBaseWebSite__checkoutFreFileGroup",
                     {reply({{"this", QJsonObject{{"id", 3}}},
                             {"err", 0},
                             {"FreFileGroupList",
                              QJsonArray{QJsonObject{{"id", 8}, {"name", "价格"}, {"websiteid", 3}}}}})});
    service().script(
        "CVZBaseWebSite__checkoutFreFileList",
        {fileReply(3, {QJsonObject{{"id", 40},
                                   {"filename", "price"},
                                   {"fileurl", "/f/p.pdf"},
                                   {"groupid", 8},
                                   {"websiteid", 3}}}),
         fileReply(
             3,
             {QJsonObject{
                  {"id", 40}, {"filename", "new"}, {"fileurl", "/f/n.doc"}, {"groupid", 8}, {"websiteid", 3}},
              QJsonObject{
                  {"id", 41}, {"filename", "x"}, {"fileurl", "/f/x"}, {"groupid", 8}, {"websiteid", 7}}})});
    ASSERT_TRUE(groups.checkoutFrequentFileGroupList(3));
    ASSERT_TRUE(waitForLog(module, "oncheckoutFrequentFileGroupList"));
    ASSERT_TRUE(files.checkoutFrequentFileList(3));
    ASSERT_TRUE(waitForLog(module, "onCheckoutFrequentFileList"));
    auto model = files.copyToModel(3);
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(model[40]->fileName(), "price.pdf");
    EXPECT_EQ(model[40]->fileUrl(), CVZGlobalConfig::kefuModuleURL() + "/f/p.pdf");
    EXPECT_EQ(model[40]->groupId(), 8);
    ASSERT_EQ(groups.copyToModel(3).size(), 1u);
    EXPECT_EQ(groups.copyToModel(3)[8]->name(), "价格");
    EXPECT_TRUE(groups.copyToModel(7).empty());

    ASSERT_TRUE(files.checkoutFrequentFileList(3));
    ASSERT_TRUE(waitForLog(module, "onCheckoutFrequentFileList", 2));
    EXPECT_EQ(files.copyToModel(3)[40]->fileName(), "new.doc");
    EXPECT_EQ(files.copyToModel(7).size(), 1u);
    EXPECT_EQ(reports, (std::vector<std::tuple<int, int, int>>{{3, 3, 0}, {3, 4, 0}, {3, 4, 0}}));
}

TEST_F(FrequentFiles, FailedReplyStoresNothingAndIsReported)
{
    service().script("CVZBaseWebSite__checkoutFreFileList", {http500()});
    ASSERT_TRUE(files.checkoutFrequentFileList(3));
    ASSERT_TRUE(waitForLog(module, "onCheckoutFrequentFileList"));
    EXPECT_TRUE(files.copyToModel(3).empty());
    EXPECT_EQ(reports, (std::vector<std::tuple<int, int, int>>{{3, 4, 5001}}));
}

} // namespace
