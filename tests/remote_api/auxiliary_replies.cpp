// The auxiliary records that travel only inside web-site replies (group and
// file-group member summaries, shown-member counts, question counts, visitor
// cards with counts, contact items, clerk notices, the web host): each reply
// list is read element by element in array order, a member the server leaves
// out keeps its default, and a value that is no array, or an empty one, gives
// no record.

#include "rpc_service.h"
#include "vztest_pump.h"

#include "messages/VZBaseClerkGroupMemBerInfo.h"
#include "messages/VZBaseContactItem.h"
#include "messages/VZBaseFreFileGroupMemInfo.h"
#include "messages/VZBaseGroupShowMemInfo.h"
#include "messages/VZBaseNoticeClerk.h"
#include "messages/VZBaseQuestionNum.h"
#include "messages/VZBaseVisitorInfoCount.h"
#include "messages/VZBaseWebHost.h"
#include "sites/VZBaseWebSite.h"
#include "sites/VZBaseWebSiteRequests.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using vzrpc::CVZBaseWebSite;

namespace {

const char* const kAuxToken = "tok";

class AuxiliaryReplies : public vztest::RpcServiceTest
{
protected:
    void script(const char* method, const QJsonObject& value)
    {
        s_server->script(method, {QJsonObject{{"kind", "reply"}, {"value", value}}});
    }
    static bool waitFor(const int& fired, int count = 1)
    {
        return vztest::pumpUntil([&] { return fired >= count; }, 60000);
    }

    vzrpc::CVZWebSite site;
};

TEST_F(AuxiliaryReplies, GroupMemberSummariesArriveInArrayOrderAndNoArrayGivesNone)
{
    struct Case
    {
        const char* what;
        QJsonValue list;
        std::vector<std::pair<int, std::string>> expected; // (groupid, groupname)
    };
    const std::vector<Case> cases = {
        {"three structs, the second without a name",
         QJsonArray{QJsonObject{{"groupid", 3}, {"groupname", "售前"}, {"membernum", 4}},
                    QJsonObject{{"groupid", 1}, {"membernum", 2}},
                    QJsonObject{{"groupid", 2}, {"groupname", "b"}}},
         {{3, "售前"}, {1, ""}, {2, "b"}}},
        {"an empty array", QJsonArray{}, {}},
        {"a struct in place of the array", QJsonObject{{"groupid", 3}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script("CVZBaseWebSite__checkoutClerkGroupMemInfo", {{"err", 0}, {"groupMemberInfoList", c.list}});
        int fired = 0;
        std::vector<vzrpc::CVZBaseClerkGroupMemBerInfo> got;
        vzrpc::CVZWebSite perCase;
        perCase.signal_checkoutClerkGroupMemInfo.connect(
            [&](CVZBaseWebSite&, int&, std::vector<vzrpc::CVZBaseClerkGroupMemBerInfo>& list) {
                ++fired;
                got = list;
            });
        ASSERT_TRUE(perCase.checkoutClerkGroupMemInfo(kAuxToken));
        ASSERT_TRUE(waitFor(fired));
        std::vector<std::pair<int, std::string>> read;
        for (const auto& record : got)
            read.emplace_back(record.groupid, record.groupname);
        EXPECT_EQ(read, c.expected);
        if (!got.empty()) {
            EXPECT_EQ(got[0].membernum, 4);
            EXPECT_EQ(got[2].membernum, 0) << "left out: the default";
        }
    }
}

TEST_F(AuxiliaryReplies, ListsAfterTheGroupListAndTheCountsAreReadIntoTheirRecords)
{
    script("CVZBaseWebSite__checkClerkGroupInfoList",
           {{"err", 0},
            {"clerkGroupList", QJsonArray{QJsonObject{{"id", 401}, {"name", "售前"}}}},
            {"clerkGroupInfo", QJsonArray{QJsonObject{{"groupid", 401}, {"membernum", 2}}}}});
    script("CVZBaseWebSite__checkGroupShowMemNumList",
           {{"err", 0},
            {"clerkGroupList", QJsonArray{}},
            {"groupMemNumInfo", QJsonArray{QJsonObject{{"groupid", 401}}, QJsonObject{{"groupid", 402}}}}});
    script("CVZBaseWebSite__checkQuestionNumList",
           {{"err", 0},
            {"questionNumList", QJsonArray{QJsonObject{{"groupid", 1}, {"name", "q"}, {"memnum", 5}},
                                           QJsonObject{{"groupid", 2}, {"name", "r"}}}}});
    script("CVZBaseWebSite__checkpageVisitorInfoCountList",
           {{"err", 0}, {"visitorInfoList", QJsonArray{QJsonObject{{"productnum", 3}}}}, {"DataCount", 9}});
    script(
        "CVZBaseWebSite__checkoutFreFileGroupInfoList",
        {{"err", 0}, {"FreFileGroupInfoList", QJsonArray{QJsonObject{{"groupid", 601}, {"membernum", 2}}}}});

    int fired = 0;
    site.signal_checkClerkGroupInfoList.connect(
        [&](CVZBaseWebSite&, int& err, std::vector<vzrpc::CVZBaseClerkGroupInfo>& groups,
            std::vector<vzrpc::CVZBaseClerkGroupMemBerInfo>& members) {
            ++fired;
            EXPECT_EQ(err, 0);
            ASSERT_EQ(groups.size(), 1u);
            EXPECT_EQ(groups[0].name, "售前");
            ASSERT_EQ(members.size(), 1u);
            EXPECT_EQ(members[0].membernum, 2);
        });
    site.signal_checkGroupShowMemNumList.connect([&](CVZBaseWebSite&, int&,
                                                     std::vector<vzrpc::CVZBaseClerkGroupInfo>& groups,
                                                     std::vector<vzrpc::CVZBaseGroupShowMemInfo>& shown) {
        ++fired;
        EXPECT_TRUE(groups.empty());
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1].groupid, 402);
    });
    site.signal_checkQuestionNumList.connect(
        [&](CVZBaseWebSite&, int&, std::vector<vzrpc::CVZBaseQuestionNum>& counts) {
            ++fired;
            ASSERT_EQ(counts.size(), 2u);
            EXPECT_EQ(counts[0].memnum, 5);
            EXPECT_EQ(counts[1].name, "r");
            EXPECT_EQ(counts[1].memnum, 0);
        });
    site.signal_checkpageVisitorInfoCountList.connect(
        [&](CVZBaseWebSite&, int&, std::vector<vzrpc::CVZBaseVisitorInfoCount>& cards, int& total) {
            ++fired;
            ASSERT_EQ(cards.size(), 1u);
            EXPECT_EQ(cards[0].productnum, 3);
            EXPECT_EQ(cards[0].visitorid, 0);
            EXPECT_EQ(cards[0].name, "");
            EXPECT_EQ(total, 9);
        });
    site.signal_checkoutFreFileGroupInfoList.connect(
        [&](CVZBaseWebSite&, int&, std::vector<vzrpc::CVZBaseFreFileGroupMemInfo>& groups) {
            ++fired;
            ASSERT_EQ(groups.size(), 1u);
            EXPECT_EQ(groups[0].groupid, 601);
            EXPECT_EQ(groups[0].membernum, 2);
        });
    ASSERT_TRUE(site.checkClerkGroupInfoList(kAuxToken));
    ASSERT_TRUE(site.checkGroupShowMemNumList(kAuxToken));
    ASSERT_TRUE(site.checkQuestionNumList(kAuxToken));
    ASSERT_TRUE(site.checkpageVisitorInfoCountList(kAuxToken, 1, 10));
    ASSERT_TRUE(site.checkoutFreFileGroupInfoList(kAuxToken));
    ASSERT_TRUE(waitFor(fired, 5));
}

TEST_F(AuxiliaryReplies, ContactItemsNoticesAndTheWebHostComeBackWhole)
{
    script("CVZBaseWebSite__getContactItemList",
           {{"err", 0},
            {"ContactItems", QJsonArray{QJsonObject{{"id", 1}, {"itemvalue", "400-1"}, {"desc", "电话"}},
                                        QJsonObject{{"id", 2}, {"itemtype", 3}}}}});
    script("CVZBaseWebSite__getNoticeClerkList",
           {{"err", 0}, {"NoticeClerks", QJsonArray{QJsonObject{{"userid", 5001}, {"issendsms", 1}}}}});
    script("CVZBaseWebSite__getWebHost",
           {{"WebHosts", QJsonObject{{"host", "shop.example.com"}, {"rpcserverhost", "rpc.example.com"}}},
            {"err", 7}});
    int fired = 0;
    site.signal_getContactItemList.connect(
        [&](CVZBaseWebSite&, int&, std::vector<vzrpc::CVZBaseContactItem>& items) {
            ++fired;
            ASSERT_EQ(items.size(), 2u);
            EXPECT_EQ(items[0].desc, "电话");
            EXPECT_EQ(items[0].itemvalue, "400-1");
            EXPECT_EQ(items[1].itemtype, 3);
            EXPECT_EQ(items[1].desc, "");
        });
    site.signal_getNoticeClerkList.connect(
        [&](CVZBaseWebSite&, int&, std::vector<vzrpc::CVZBaseNoticeClerk>& notices) {
            ++fired;
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].userid, 5001);
            EXPECT_EQ(notices[0].issendsms, 1);
            EXPECT_EQ(notices[0].issendemail, 0);
        });
    site.signal_getWebHost.connect([&](CVZBaseWebSite&, vzrpc::CVZBaseWebHost& host, int& err) {
        ++fired;
        EXPECT_EQ(host.host, "shop.example.com");
        EXPECT_EQ(host.rpcserverhost, "rpc.example.com");
        EXPECT_EQ(host.customhost, "");
        EXPECT_EQ(err, 7);
    });
    ASSERT_TRUE(site.getContactItemList(kAuxToken));
    ASSERT_TRUE(site.getNoticeClerkList(kAuxToken, 1));
    vzrpc::CVZBaseWebHost sent;
    sent.websiteid = 3;
    ASSERT_TRUE(site.getWebHost(sent));
    ASSERT_TRUE(waitFor(fired, 3));
}

} // namespace
