// Remote operations against the simulated remote API: what goes on the wire,
// how replies come back into entities, every failure code, cancellation,
// lifetimes and the queue of the HTTP layer.

#include "rpc_service.h"
#include "vztest_http.h"
#include "vztest_pump.h"

#include "VZHttpRequestAsync.h"
#include "clerks/VZBaseClerkGroupInfo.h"
#include "clerks/VZBaseClerkInfo.h"
#include "clerks/VZBaseVisitorInfo.h"
#include "common/VZRpcRequest.h"
#include "messages/VZBaseNoticeClerk.h"
#include "records/VZBaseChatRecord.h"
#include "records/VZBaseClerkState.h"
#include "records/VZBaseInviteWdCfg.h"
#include "sites/VZBaseCompany.h"
#include "sites/VZBaseFreFileGroup.h"
#include "sites/VZBaseFreFileInfo.h"
#include "sites/VZBaseFrequentPhrase.h"
#include "sites/VZBaseProducts.h"
#include "sites/VZBaseService.h"
#include "sites/VZBaseServiceTemp.h"
#include "sites/VZBaseWebSite.h"
#include "sites/VZBaseWebSiteRequests.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

using vzrpc::CVZBaseWebSite;

namespace {

class RemoteOps : public vztest::RpcServiceTest
{
};

QJsonObject action(const char* kind, QJsonObject more = {})
{
    more.insert("kind", kind);
    return more;
}

QJsonObject reply(const QJsonObject& value)
{
    return action("reply", {{"value", value}});
}

QJsonObject siteJson(int id, const QString& name)
{
    return {{"id", id},       {"type", ""},   {"address", ""}, {"name", name},
            {"companyid", 0}, {"addtime", 0}, {"lantype", ""}};
}

QJsonObject companyJson(int id)
{
    return {{"id", id},      {"type", ""},    {"sysid", 0},    {"name", ""},        {"phone", ""},
            {"address", ""}, {"compage", ""}, {"logourl", ""}, {"introduction", ""}};
}

bool onGuiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

const char* const kToken = "tok";

} // namespace

// --------------------------------------------------------------- the wire

TEST_F(RemoteOps, ExampleBodyByteForByte)
{
    CVZBaseWebSite site;
    site.id = 12;
    site.name = "Shop";
    site.companyid = 3;
    int fired = 0;
    site.signal_checkwithouttokenkey.connect([&](CVZBaseWebSite&, int&) { ++fired; });
    ASSERT_TRUE(site.checkwithouttokenkey());
    ASSERT_TRUE(vztest::pumpUntil([&] { return fired == 1; }, vztest::kRpcReplyWaitMs));

    const QByteArray expected =
        "<?xml "
        "version=\"1.0\"?>\r\n<methodCall><methodName>CVZBaseWebSite__checkwithouttokenkey</methodName>\r\n"
        "<params><param><value><struct><member><name>this</name><value><struct>"
        "<member><name>address</name><value></value></member>"
        "<member><name>addtime</name><value><i4>0</i4></value></member>"
        "<member><name>companyid</name><value><i4>3</i4></value></member>"
        "<member><name>id</name><value><i4>12</i4></value></member>"
        "<member><name>lantype</name><value></value></member>"
        "<member><name>name</name><value>Shop</value></member>"
        "<member><name>type</name><value></value></member>"
        "</struct></value></member></struct></value></param></params></methodCall>\r\n";
    EXPECT_EQ(expected.size(), 633);
    const QJsonArray calls = service().calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(service().body(0), expected);
    EXPECT_EQ(calls[0].toObject().value("path").toString(), "/cgi-bin/vzwebsiteclerkserver");
}

TEST_F(RemoteOps, ThisCarriesTheOwnerAsItWasWhenTheCallWasMade)
{
    // More calls than workers: the last ones wait in the queue, and every
    // call's text is written on a worker later, while the owner changes.
    CVZBaseWebSite site;
    site.id = 12;
    constexpr int kCalls = 6;
    int fired = 0;
    site.signal_checkwithouttokenkey.connect([&](CVZBaseWebSite&, int&) { ++fired; });
    for (int i = 0; i < kCalls; ++i) {
        site.name = "Shop " + std::to_string(i);
        ASSERT_TRUE(site.checkwithouttokenkey());
    }
    site.name = "Changed";
    ASSERT_TRUE(vztest::pumpUntil([&] { return fired == kCalls; }, vztest::kRpcReplyWaitMs));

    ASSERT_EQ(service().calls().size(), kCalls);
    std::vector<int> seen(kCalls, 0);
    for (int call = 0; call < kCalls; ++call) {
        const QByteArray body = service().body(call);
        EXPECT_FALSE(body.contains("Changed")) << call;
        for (int i = 0; i < kCalls; ++i)
            seen[i] += body.contains("<name>name</name><value>Shop " + QByteArray::number(i) + "</value>");
    }
    EXPECT_EQ(seen, std::vector<int>(kCalls, 1));
}

namespace {

using vztest::WireCase;

QJsonObject clerkJson(int id)
{
    QJsonObject c{{"id", id},        {"type", ""},        {"nickname", ""},
                  {"name", ""},      {"jobnumber", ""},   {"isreceivemessage", 0},
                  {"state", 0},      {"email", ""},       {"isrcvoutmsg", 0},
                  {"ispriority", 1}, {"telephone", ""},   {"websiteid", 0},
                  {"companyid", 0},  {"isdisable", 0},    {"groupid", 0},
                  {"userid", 0},     {"position", 0},     {"sex", 0},
                  {"username", ""},  {"allocatetype", 1}, {"ischat", 0},
                  {"qq", ""},        {"msn", ""},         {"ww", ""},
                  {"alww", ""},      {"skype", ""},       {"area", ""},
                  {"isshunt", 0}};
    return c;
}

QJsonObject fileJson(int id, const QString& name)
{
    return {{"id", id},     {"type", ""},      {"filename", name}, {"fileurl", "/f/" + name},
            {"groupid", 2}, {"websiteid", 12}, {"ftype", "txt"},   {"fsize", 10},
            {"inidate", 0}};
}

std::vector<WireCase> wireCases()
{
    std::vector<WireCase> cases;
    cases.push_back({"product list by company",
                     "CVZBaseProducts__checkoutList",
                     vztest::heapCall<vzrpc::CVZBaseProducts>(&vzrpc::CVZBaseProducts::signal_checkoutList,
                                                              [](vzrpc::CVZBaseProducts& p) {
                                                                  p.companyid = 5;
                                                                  return p.checkoutList(kToken);
                                                              }),
                     {{"this", QJsonObject{{"companyid", 5}, {"id", 0}, {"name", ""}, {"type", ""}}},
                      {"tokenkey", kToken}},
                     {"this", "tokenkey"}});
    cases.push_back({"paged chat records",
                     "CVZBaseWebSite__checkpageChatRecord",
                     vztest::heapCall<vzrpc::CVZWebSite>(&CVZBaseWebSite::signal_checkpageChatRecord,
                                                         [](vzrpc::CVZWebSite& site) {
                                                             site.id = 12;
                                                             vzrpc::CVZBaseChatRecord record;
                                                             record.visitorid = 77;
                                                             record.contentstr = "<messagelist/>";
                                                             return site.checkpageChatRecord(kToken, record,
                                                                                             2, 20);
                                                         }),
                     {{"this", siteJson(12, "")},
                      {"tokenkey", kToken},
                      {"chatrecord", QJsonObject{{"id", 0},
                                                 {"type", ""},
                                                 {"websiteid", 0},
                                                 {"starttime", 0},
                                                 {"endtime", 0},
                                                 {"clerkid", 0},
                                                 {"visitorid", 77},
                                                 {"employeeid", 0},
                                                 {"contentstr", "<messagelist/>"},
                                                 {"date", 0}}},
                      {"Page", 2},
                      {"DataNum", 20}},
                     {"DataNum", "Page", "chatrecord", "this", "tokenkey"}});
    cases.push_back({"allocation without token",
                     "CVZBaseWebSite__allocate",
                     vztest::heapCall<vzrpc::CVZWebSite>(&CVZBaseWebSite::signal_allocate,
                                                         [](vzrpc::CVZWebSite& site) {
                                                             vzrpc::CVZBaseClerkInfo clerk;
                                                             clerk.id = 8;
                                                             return site.allocate("north", clerk);
                                                         }),
                     {{"this", siteJson(0, "")}, {"area", "north"}, {"Clerk", clerkJson(8)}},
                     {"Clerk", "area", "this"}});
    cases.push_back({"online visitors send err",
                     "CVZBaseWebSite__checkOnlientVisitor",
                     vztest::heapCall<vzrpc::CVZWebSite>(&CVZBaseWebSite::signal_checkOnlientVisitor,
                                                         [](vzrpc::CVZWebSite& site) {
                                                             site.id = 4;
                                                             return site.checkOnlientVisitor(kToken, 0);
                                                         }),
                     {{"this", siteJson(4, "")}, {"tokenkey", kToken}, {"err", 0}},
                     {"err", "this", "tokenkey"}});
    cases.push_back({"empty list is an empty array",
                     "CVZBaseWebSite__bulksAlterNoticeClerk",
                     vztest::heapCall<vzrpc::CVZWebSite>(
                         &CVZBaseWebSite::signal_bulksAlterNoticeClerk,
                         [](vzrpc::CVZWebSite& site) { return site.bulksAlterNoticeClerk(kToken, {}, 3); }),
                     {{"this", siteJson(0, "")},
                      {"tokenkey", kToken},
                      {"NoticeClerkList", QJsonArray()},
                      {"sendtype", 3}},
                     {"NoticeClerkList", "sendtype", "this", "tokenkey"}});
    cases.push_back(
        {"list of files",
         "CVZBaseFreFileGroup__bulkAddFreFile",
         vztest::heapCall<vzrpc::CVZFreFileGroup>(&vzrpc::CVZBaseFreFileGroup::signal_bulkAddFreFile,
                                                  [](vzrpc::CVZFreFileGroup& group) {
                                                      group.id = 2;
                                                      std::vector<vzrpc::CVZBaseFreFileInfo> files(2);
                                                      for (int i = 0; i < 2; ++i) {
                                                          files[i].id = i + 1;
                                                          files[i].filename = i ? "b" : "a";
                                                          files[i].fileurl = "/f/" + files[i].filename;
                                                          files[i].groupid = 2;
                                                          files[i].websiteid = 12;
                                                          files[i].ftype = "txt";
                                                          files[i].fsize = 10;
                                                      }
                                                      return group.bulkAddFreFile(kToken, files);
                                                  }),
         {{"this", QJsonObject{{"id", 2}, {"type", ""}, {"name", ""}, {"websiteid", 0}}},
          {"tokenkey", kToken},
          {"FreFileList", QJsonArray{fileJson(1, "a"), fileJson(2, "b")}}},
         {"FreFileList", "this", "tokenkey"}});
    cases.push_back(
        {"two ints",
         "CVZBaseFrequentPhrase__swapPosition",
         vztest::heapCall<vzrpc::CVZFrequentPhrase>(
             &vzrpc::CVZBaseFrequentPhrase::signal_swapPosition,
             [](vzrpc::CVZFrequentPhrase& phrase) { return phrase.swapPosition(kToken, 3, 9); }),
         {{"this", QJsonObject{{"id", 0}, {"type", ""}, {"content", ""}, {"websiteid", 0}, {"position", 0}}},
          {"tokenkey", kToken},
          {"friFrePhraseid", 3},
          {"secFrePhraseid", 9}},
         {"friFrePhraseid", "secFrePhraseid", "this", "tokenkey"}});
    cases.push_back({"this alone",
                     "CVZBaseCompany__checkAllService",
                     vztest::heapCall<vzrpc::CVZCompany>(&vzrpc::CVZBaseCompany::signal_checkAllService,
                                                         [](vzrpc::CVZCompany& company) {
                                                             company.id = 6;
                                                             return company.checkAllService();
                                                         }),
                     {{"this", companyJson(6)}},
                     {"this"}});
    cases.push_back({"service with times and a string",
                     "CVZBaseCompany__checkoutServiceInfo",
                     vztest::heapCall<vzrpc::CVZCompany>(&vzrpc::CVZBaseCompany::signal_checkoutServiceInfo,
                                                         [](vzrpc::CVZCompany& company) {
                                                             vzrpc::CVZBaseServiceTemp service;
                                                             service.serialid = 1;
                                                             service.starttime = 100;
                                                             service.endtime = 200;
                                                             return company.checkoutServiceInfo(kToken, "S-1",
                                                                                                service);
                                                         }),
                     {{"this", companyJson(0)},
                      {"tokenkey", kToken},
                      {"serial", "S-1"},
                      {"service1", QJsonObject{{"id", 0},
                                               {"type", ""},
                                               {"serialid", 1},
                                               {"servicename", ""},
                                               {"serialnumber", ""},
                                               {"mainshow", 0},
                                               {"menushow", 0},
                                               {"salespromotion", ""},
                                               {"morelink", ""},
                                               {"bannerurl", ""},
                                               {"bannertitle", ""},
                                               {"keyname", ""},
                                               {"status", 0},
                                               {"starttime", 100},
                                               {"endtime", 200}}}},
                     {"serial", "service1", "this", "tokenkey"}});
    cases.push_back({"invitation configuration without token",
                     "CVZBaseWebSite__getInviteWdCfg",
                     vztest::heapCall<vzrpc::CVZWebSite>(&CVZBaseWebSite::signal_getInviteWdCfg,
                                                         [](vzrpc::CVZWebSite& site) {
                                                             site.id = 12;
                                                             vzrpc::CVZBaseInviteWdCfg cfg;
                                                             cfg.websiteid = 12;
                                                             return site.getInviteWdCfg(cfg);
                                                         }),
                     {{"this", siteJson(12, "")},
                      {"InviteWd", QJsonObject{{"id", 0},
                                               {"type", ""},
                                               {"websiteid", 12},
                                               {"inviteway", 0},
                                               {"autoinviteway", 0},
                                               {"invitetimes", 0},
                                               {"autoinvitetimes", 0},
                                               {"staytime", 0},
                                               {"backdropurl", ""},
                                               {"invitephrase", ""},
                                               {"backdropstate", 0},
                                               {"colorvalue", ""},
                                               {"isshowwindow", 0},
                                               {"interval", 0},
                                               {"autoinvite", 0},
                                               {"title", ""},
                                               {"position", ""},
                                               {"offsetx", 0},
                                               {"offsety", 0},
                                               {"isfloat", 0}}}},
                     {"InviteWd", "this"}});
    cases.push_back(
        {"escapes and UTF-8 text",
         "CVZBaseWebSite__reName",
         vztest::heapCall<vzrpc::CVZWebSite>(&CVZBaseWebSite::signal_reName,
                                             [](vzrpc::CVZWebSite& site) {
                                                 site.name = "a<b&c'd\"e>f";
                                                 site.address =
                                                     "\xe5\x95\x86\xe5\xba\x97"; // two CJK characters
                                                 return site.reName("");
                                             }),
         {{"this", QJsonObject{{"id", 0},
                               {"type", ""},
                               {"address", QString::fromUtf8("商店")},
                               {"name", "a<b&c'd\"e>f"},
                               {"companyid", 0},
                               {"addtime", 0},
                               {"lantype", ""}}},
          {"tokenkey", ""}},
         {"this", "tokenkey"}});
    return cases;
}

} // namespace

TEST_F(RemoteOps, BodiesReadByPythonCarryEveryArgument)
{
    ASSERT_NO_FATAL_FAILURE(vztest::expectWireCases(service(), wireCases()));
    // The five characters of markup go as entities.
    service().reset();
    int fired = 0;
    vzrpc::CVZWebSite site;
    site.name = "<>&'\"";
    site.signal_reName.connect([&](CVZBaseWebSite&, int&) { ++fired; });
    ASSERT_TRUE(site.reName(kToken));
    ASSERT_TRUE(vztest::pumpUntil([&] { return fired == 1; }, vztest::kRpcReplyWaitMs));
    EXPECT_TRUE(service().body(0).contains("<value>&lt;&gt;&amp;&apos;&quot;</value>"));
}

// --------------------------------------------------------------- replies

TEST_F(RemoteOps, ReplyUpdatesOwnerBeforeTheSignalAndReadsListsInOrder)
{
    QJsonObject groupA{{"id", 31}, {"name", "Sales"}, {"websiteid", 12}, {"position", 2}};
    QJsonObject groupB{{"id", 32}, {"name", "Support"}};
    service().script("CVZBaseWebSite__checkoutClerkGroupList",
                     {reply({{"this", QJsonObject{{"name", "Renamed"}, {"id", 42}}},
                             {"err", 0},
                             {"WebSiteClerkGroup", QJsonArray{groupA, groupB}}})});
    vzrpc::CVZWebSite site;
    site.id = 12;
    site.address = "kept";
    int fired = 0;
    bool gui = false;
    std::string nameInSlot;
    std::vector<vzrpc::CVZBaseClerkGroupInfo> groups;
    site.signal_checkoutClerkGroupList.connect(
        [&](CVZBaseWebSite& owner, int& err, std::vector<vzrpc::CVZBaseClerkGroupInfo>& list) {
            ++fired;
            gui = onGuiThread();
            EXPECT_EQ(&owner, &site);
            EXPECT_EQ(err, 0);
            nameInSlot = owner.name;
            groups = list;
        });
    ASSERT_TRUE(site.checkoutClerkGroupList(kToken));
    ASSERT_TRUE(vztest::pumpUntil([&] { return fired == 1; }, vztest::kRpcReplyWaitMs));
    vztest::pumpFor(50);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(gui);
    EXPECT_EQ(nameInSlot, "Renamed");
    EXPECT_EQ(site.id, 42);
    EXPECT_EQ(site.address, "kept");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].id, 31);
    EXPECT_EQ(groups[0].name, "Sales");
    EXPECT_EQ(groups[0].position, 2);
    EXPECT_EQ(groups[1].name, "Support");
    EXPECT_EQ(groups[1].websiteid, 0);
}

TEST_F(RemoteOps, AThisWithEveryFieldReplacesEachOneEvenWhenTheOwnerChangedMeanwhile)
{
    const QJsonObject whole{{"id", 42},          {"type", "shop"}, {"address", "https://new.example"},
                            {"name", "Renamed"}, {"companyid", 7}, {"addtime", 1700000000},
                            {"lantype", "en"}};
    service().script("CVZBaseWebSite__checkoutClerkGroupList", {reply({{"this", whole}, {"err", 0}})});
    vzrpc::CVZWebSite site;
    site.id = 12;
    site.name = "Shop";
    int fired = 0;
    std::string nameInSlot;
    site.signal_checkoutClerkGroupList.connect(
        [&](CVZBaseWebSite& owner, int& err, std::vector<vzrpc::CVZBaseClerkGroupInfo>&) {
            ++fired;
            EXPECT_EQ(err, 0);
            nameInSlot = owner.name;
        });
    ASSERT_TRUE(site.checkoutClerkGroupList(kToken));
    // Changed while the call is on its way: the reply's fields still win.
    site.address = "changed meanwhile";
    site.lantype = "zh";
    ASSERT_TRUE(vztest::pumpUntil([&] { return fired == 1; }, vztest::kRpcReplyWaitMs));
    EXPECT_EQ(nameInSlot, "Renamed");
    EXPECT_EQ(site.id, 42);
    EXPECT_EQ(site.type, "shop");
    EXPECT_EQ(site.address, "https://new.example");
    EXPECT_EQ(site.name, "Renamed");
    EXPECT_EQ(site.companyid, 7);
    EXPECT_EQ(site.addtime, 1700000000);
    EXPECT_EQ(site.lantype, "en");
}

TEST_F(RemoteOps, APartialThisLeavesTheOtherFieldsAsTheyAreWhenTheReplyArrives)
{
    service().script("CVZBaseWebSite__checkoutClerkGroupList",
                     {reply({{"this", QJsonObject{{"name", "Renamed"}, {"addtime", 5}}}, {"err", 0}})});
    vzrpc::CVZWebSite site;
    site.id = 12;
    site.name = "Shop";
    site.address = "at the call";
    int fired = 0;
    site.signal_checkoutClerkGroupList.connect(
        [&](CVZBaseWebSite&, int&, std::vector<vzrpc::CVZBaseClerkGroupInfo>&) { ++fired; });
    ASSERT_TRUE(site.checkoutClerkGroupList(kToken));
    site.address = "changed meanwhile";
    site.companyid = 3;
    ASSERT_TRUE(vztest::pumpUntil([&] { return fired == 1; }, vztest::kRpcReplyWaitMs));
    EXPECT_EQ(site.name, "Renamed");
    EXPECT_EQ(site.addtime, 5);
    EXPECT_EQ(site.id, 12);
    EXPECT_EQ(site.address, "changed meanwhile");
    EXPECT_EQ(site.companyid, 3);
}

TEST_F(RemoteOps, AbsentValuesReadAsDefaults)
{
    // No err, no list, no count: 0, empty, 0. A list key holding a struct is no list.
    service().script("CVZBaseWebSite__checkpageClerkList", {reply({{"this", QJsonObject{}}})});
    service().script("CVZBaseWebSite__checkoutClerkList",
                     {reply({{"err", 3},
                             {"WebSiteClerk", QJsonObject{{"id", 1}}},
                             {"ClerkStateList", QJsonArray{QJsonObject{{"clerkid", 5}, {"state", 2}}}}})});
    service().script("CVZBaseWebSite__getInviteWdCfg", {reply({{"err", 6}})});
    vzrpc::CVZWebSite site;
    site.id = 9;
    int fired = 0;
    site.signal_checkpageClerkList.connect(
        [&](CVZBaseWebSite&, int& err, std::vector<vzrpc::CVZBaseClerkInfo>& clerks, int& count) {
            ++fired;
            EXPECT_EQ(err, 0);
            EXPECT_TRUE(clerks.empty());
            EXPECT_EQ(count, 0);
        });
    site.signal_checkoutClerkList.connect([&](CVZBaseWebSite&, int& err,
                                              std::vector<vzrpc::CVZBaseClerkInfo>& clerks,
                                              std::vector<vzrpc::CVZBaseClerkState>& states) {
        ++fired;
        EXPECT_EQ(err, 3);
        EXPECT_TRUE(clerks.empty());
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0].clerkid, 5);
        EXPECT_EQ(states[0].state, 2);
    });
    site.signal_getInviteWdCfg.connect([&](CVZBaseWebSite&, vzrpc::CVZBaseInviteWdCfg& cfg, int& err) {
        ++fired;
        EXPECT_EQ(err, 6);
        EXPECT_EQ(cfg.websiteid, 0);
        EXPECT_EQ(cfg.inviteway, 0);
    });
    vzrpc::CVZBaseInviteWdCfg sent;
    sent.websiteid = 9;
    sent.inviteway = 1;
    ASSERT_TRUE(site.checkpageClerkList(kToken, 1, 10));
    ASSERT_TRUE(site.checkoutClerkList(kToken));
    ASSERT_TRUE(site.getInviteWdCfg(sent));
    ASSERT_TRUE(vztest::pumpUntil([&] { return fired == 3; }, vztest::kRpcReplyWaitMs));
    EXPECT_EQ(site.id, 9);
}

TEST_F(RemoteOps, ObjectsAndCountsComeBackInTheirListedOrder)
{
    QJsonObject record{{"id", 70}, {"visitorid", 77}, {"contentstr", "<messagelist/>"}};
    service().script("CVZBaseWebSite__checkChatRecordList",
                     {reply({{"this", QJsonObject{{"id", 12}}},
                             {"chatrecord", record},
                             {"err", 0},
                             {"ChatRecordList", QJsonArray{record, QJsonObject{{"id", 71}}}}})});
    service().script("CVZBaseWebSite__checkClerkNum",
                     {action("echo", {{"extra", QJsonObject{{"totalNum", 10},
                                                            {"onlineNum", 4},
                                                            {"offlineNum", 3},
                                                            {"busyNum", 2},
                                                            {"awayNum", 1}}}})});
    service().script("CVZBaseFreFileGroup__LinkFreFile",
                     {reply({{"FrequentFile", QJsonObject{{"id", 88}}}, {"err", 2}}), reply({{"err", 1}})});
    service().script("CVZBaseWebSite__checkOnlientVisitor",
                     {reply({{"err", 7},
                             {"visitorList", QJsonArray{QJsonObject{{"visitorid", 1001}, {"name", "V1"}},
                                                        QJsonObject{{"visitorid", 1002}}}}})});

    vzrpc::CVZWebSite site;
    site.id = 12;
    vzrpc::CVZFreFileGroup group;
    int fired = 0;
    site.signal_checkChatRecordList.connect([&](CVZBaseWebSite&, vzrpc::CVZBaseChatRecord& one, int& err,
                                                std::vector<vzrpc::CVZBaseChatRecord>& list) {
        ++fired;
        EXPECT_EQ(one.id, 70);
        EXPECT_EQ(one.contentstr, "<messagelist/>");
        EXPECT_EQ(err, 0);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].visitorid, 77);
        EXPECT_EQ(list[1].id, 71);
    });
    site.signal_checkClerkNum.connect(
        [&](CVZBaseWebSite&, int& err, int& total, int& online, int& offline, int& busy, int& away) {
            ++fired;
            EXPECT_EQ((std::vector<int>{err, total, online, offline, busy, away}),
                      (std::vector<int>{0, 10, 4, 3, 2, 1}));
        });
    std::vector<std::pair<int, int>> links;
    group.signal_LinkFreFile.connect(
        [&](vzrpc::CVZBaseFreFileGroup&, vzrpc::CVZBaseFreFileInfo& file, int& err) {
            ++fired;
            links.emplace_back(file.id, err);
            EXPECT_EQ(file.filename, "");
        });
    site.signal_checkOnlientVisitor.connect(
        [&](CVZBaseWebSite&, int& err, std::vector<vzrpc::CVZBaseVisitorInfo>& visitors) {
            ++fired;
            EXPECT_EQ(err, 0); // the reply's err is not read here
            ASSERT_EQ(visitors.size(), 2u);
            EXPECT_EQ(visitors[0].visitorid, 1001);
            EXPECT_EQ(visitors[0].name, "V1");
            EXPECT_EQ(visitors[1].visitorid, 1002);
        });
    vzrpc::CVZBaseFreFileInfo sentFile;
    sentFile.id = 5;
    sentFile.filename = "sent";
    ASSERT_TRUE(site.checkChatRecordList(kToken, vzrpc::CVZBaseChatRecord()));
    ASSERT_TRUE(site.checkClerkNum(kToken));
    ASSERT_TRUE(group.LinkFreFile(kToken, sentFile));
    ASSERT_TRUE(vztest::pumpUntil([&] { return fired == 3; }, vztest::kRpcReplyWaitMs));
    ASSERT_TRUE(group.LinkFreFile(kToken, sentFile));
    ASSERT_TRUE(site.checkOnlientVisitor(kToken, 0));
    ASSERT_TRUE(vztest::pumpUntil([&] { return fired == 5; }, vztest::kRpcReplyWaitMs));
    // The object comes from the reply, a default one when the reply lacks it.
    EXPECT_EQ(links, (std::vector<std::pair<int, int>>{{88, 2}, {0, 1}}));
}

// --------------------------------------------------------------- failures

TEST_F(RemoteOps, EveryFailureReportsItsCodeWithDefaultsAndAnUnchangedOwner)
{
    const QJsonObject changedThis{{"this", QJsonObject{{"name", "changed"}}}};
    struct Case
    {
        const char* name;
        QJsonObject action;
        int code;
        std::optional<int> fault = std::nullopt; // the code of the fault the reply carried
    };
    const std::vector<Case> cases = {
        {"status 500", action("status", {{"status", 500}, {"body", "<methodResponse/>"}}), VZRPC_ERR_HTTP},
        {"status 404", action("status", {{"status", 404}}), VZRPC_ERR_HTTP},
        {"status 204", action("status", {{"status", 204}}), VZRPC_ERR_HTTP},
        {"empty body", action("empty"), VZRPC_ERR_HTTP},
        {"malformed XML", action("raw", {{"body", "<methodResponse><params><param><value><i4>x"}}),
         VZRPC_ERR_PARSE},
        {"no methodResponse", action("raw", {{"body", "<html>busy</html>"}}), VZRPC_ERR_PARSE},
        {"reply is no struct",
         action("raw", {{"body", "<methodResponse><params><param><value><i4>3</i4>"
                                 "</value></param></params></methodResponse>"}}),
         VZRPC_ERR_PARSE},
        {"NUL ends the text",
         action("raw", {{"body", QString("<methodResponse>") + QChar(0) +
                                     "<params><param><value><struct></struct></value></param></params>"
                                     "</methodResponse>"}}),
         VZRPC_ERR_PARSE},
        {"fault", action("fault", {{"code", 4}, {"string", "refused"}}), VZRPC_ERR_FAULT, 4},
        {"parse-error fault", action("fault", {{"code", -32700}, {"string", "not well formed"}}),
         VZRPC_ERR_FAULT, -32700},
        // A call the service cannot read may be refused with a status and a fault.
        {"status 500 with a fault",
         action("raw", {{"status", 500},
                        {"body", "<?xml version=\"1.0\"?>\n<methodResponse>\n<fault>\n<value><struct><member>"
                                 "<name>faultCode</name><value><int>-32600</int></value></member><member>"
                                 "<name>faultString</name><value><string>invalid</string></value></member>"
                                 "</struct></value>\n</fault>\n</methodResponse>\n"}}),
         VZRPC_ERR_HTTP, -32600},
        {"fault without an int code",
         action("raw", {{"body", "<methodResponse><fault><value><struct><member><name>faultCode</name>"
                                 "<value><string>x</string></value></member></struct></value></fault>"
                                 "</methodResponse>"}}),
         VZRPC_ERR_FAULT},
        {"type error in this", reply({{"this", QJsonObject{{"name", "changed"}, {"id", "5"}}}, {"err", 0}}),
         VZRPC_ERR_PARSE},
        // Every field present: read whole on the worker, with the same outcome.
        {"type error in a whole this",
         reply({{"this", QJsonObject{{"id", 5},
                                     {"type", "t"},
                                     {"address", "a"},
                                     {"name", "changed"},
                                     {"companyid", "7"},
                                     {"addtime", 1},
                                     {"lantype", "l"}}},
                {"err", 0}}),
         VZRPC_ERR_PARSE},
        {"type error in err", reply({{"this", QJsonObject{{"name", "changed"}}}, {"err", "0"}}),
         VZRPC_ERR_PARSE},
        {"type error in a count", reply({{"this", QJsonObject{{"name", "changed"}}}, {"DataCount", true}}),
         VZRPC_ERR_PARSE},
        {"type error in a list element",
         reply({{"this", QJsonObject{{"name", "changed"}}},
                {"WebSiteClerk", QJsonArray{QJsonObject{{"qq", 5}}}}}),
         VZRPC_ERR_PARSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        service().script("CVZBaseWebSite__checkpageClerkList", {c.action});
        vzrpc::CVZWebSite site;
        site.id = 12;
        site.name = "Shop";
        int fired = 0;
        site.signal_checkpageClerkList.connect(
            [&](CVZBaseWebSite& owner, int& err, std::vector<vzrpc::CVZBaseClerkInfo>& clerks, int& count) {
                ++fired;
                EXPECT_EQ(err, c.code);
                EXPECT_EQ(owner.callsInFlight.lastFaultCode(), c.fault);
                EXPECT_TRUE(clerks.empty());
                EXPECT_EQ(count, 0);
            });
        ASSERT_TRUE(site.checkpageClerkList(kToken, 1, 10));
        ASSERT_TRUE(vztest::pumpUntil([&] { return fired == 1; }, vztest::kRpcReplyWaitMs));
        EXPECT_EQ(site.name, "Shop");
        EXPECT_EQ(site.id, 12);
    }
}

// A service whose reply never ends: the call fails as a failed transfer once
// the reply passes the remote API's bound, and the log names that bound.
TEST_F(RemoteOps, AReplyThatNeverEndsFailsWith5001AtTheRemoteApiBound)
{
    std::vector<std::string> lines;
    setHttpLogSink([&](const std::string& line) { lines.push_back(line); });
    service().script("CVZBaseWebSite__checkpageClerkList", {action("endless")});
    vzrpc::CVZWebSite site;
    std::vector<int> codes;
    site.signal_checkpageClerkList.connect(
        [&](CVZBaseWebSite&, int& err, std::vector<vzrpc::CVZBaseClerkInfo>& clerks, int&) {
            codes.push_back(err);
            EXPECT_TRUE(clerks.empty());
        });
    ASSERT_TRUE(site.checkpageClerkList(kToken, 1, 10));
    EXPECT_TRUE(vztest::pumpUntil([&] { return !codes.empty(); }, 60000));
    setHttpLogSink(nullptr);
    EXPECT_EQ(codes, std::vector<int>{VZRPC_ERR_HTTP});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(
        lines[0].find("remote-API reply bound of " + std::to_string(vzhttp::kRemoteApiReplyBound.bytes)),
        std::string::npos)
        << lines[0];
}

TEST_F(RemoteOps, ObjectOutputsAreDefaultOnFailure)
{
    service().script("CVZBaseWebSite__LinkClerk", {action("fault")});
    service().script(
        "CVZBaseWebSite__checkOnlientVisitor",
        {action("fault"), action("raw", {{"body", "junk"}}), action("status", {{"status", 500}})});
    vzrpc::CVZWebSite site;
    std::vector<int> codes;
    site.signal_LinkClerk.connect([&](CVZBaseWebSite&, vzrpc::CVZBaseClerkInfo& clerk, int& err) {
        codes.push_back(err);
        EXPECT_EQ(clerk.id, 0);
        EXPECT_EQ(clerk.ispriority, 1);
    });
    site.signal_checkOnlientVisitor.connect(
        [&](CVZBaseWebSite&, int& err, std::vector<vzrpc::CVZBaseVisitorInfo>& visitors) {
            codes.push_back(err);
            EXPECT_TRUE(visitors.empty());
        });
    vzrpc::CVZBaseClerkInfo clerk;
    clerk.id = 3;
    ASSERT_TRUE(site.LinkClerk(kToken, clerk));
    ASSERT_TRUE(vztest::pumpUntil([&] { return codes.size() == 1; }, vztest::kRpcReplyWaitMs));
    // The operation that does not read err still reports failures.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(site.checkOnlientVisitor(kToken, 0));
        ASSERT_TRUE(
            vztest::pumpUntil([&] { return codes.size() == std::size_t(i + 2); }, vztest::kRpcReplyWaitMs));
    }
    EXPECT_EQ(codes, (std::vector<int>{VZRPC_ERR_FAULT, VZRPC_ERR_FAULT, VZRPC_ERR_PARSE, VZRPC_ERR_HTTP}));
}

TEST_F(RemoteOps, TransportFailuresReport5001)
{
    vzrpc::CVZWebSite site;
    std::vector<int> codes;
    site.signal_checkout.connect([&](CVZBaseWebSite&, int& err) { codes.push_back(err); });

    // No server URL yet.
    vzrpc::setServerUrl("");
    ASSERT_TRUE(site.checkout(kToken));
    // Nobody listening.
    vzrpc::setServerUrl("http://127.0.0.1:" + std::to_string(vztest::unusedPort()) +
                        "/cgi-bin/vzwebsiteclerkserver");
    ASSERT_TRUE(site.checkout(kToken));
    ASSERT_TRUE(vztest::pumpUntil([&] { return codes.size() == 2; }, 20000));
    EXPECT_EQ(codes, (std::vector<int>{VZRPC_ERR_HTTP, VZRPC_ERR_HTTP}));

    // No worker thread: the slot runs before the operation returns.
    vzrpc::setServerUrl(service().baseUrl() + "vzwebsiteclerkserver");
    CVZHttpRequestAsync::setThreadStartHook([] { return false; });
    const bool started = site.checkout(kToken);
    CVZHttpRequestAsync::setThreadStartHook({});
    EXPECT_TRUE(started);
    EXPECT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes.back(), VZRPC_ERR_HTTP);
    EXPECT_EQ(vzrpc::g_webSiteClerkModule.pendingCount(), 0u);
}

TEST_F(RemoteOps, FactoryAimsAtTheUrlOfItsMomentAndBuildsTheMethodName)
{
    vzrpc::setServerUrl("http://127.0.0.1:1/first");
    std::unique_ptr<CVZBaseWebSite::checkoutFreFileListRequest> request(
        CVZBaseWebSite::createCheckoutFreFileListRequest());
    ASSERT_TRUE(request);
    vzrpc::setServerUrl("http://127.0.0.1:1/second");
    EXPECT_EQ(request->url(), "http://127.0.0.1:1/first");
    EXPECT_STREQ(request->methodName(), "CVZBaseWebSite__checkoutFreFileList");
    EXPECT_EQ(request->generateHeader("<x/>"), "");
    XmlRpc::XmlRpcValue params;
    params["this"] = 1;
    request->setParams(params);
    EXPECT_EQ(request->getRequest(),
              "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>"
              "CVZBaseWebSite__checkoutFreFileList</methodName>\r\n<params><param><value>"
              "<struct><member><name>this</name><value><i4>1</i4></value></member></struct>"
              "</value></param></params></methodCall>\r\n");
}

// --------------------------------------------------------------- cancel and lifetimes

TEST_F(RemoteOps, CancelledCallsReportOnceWhenTheirTransferEnds)
{
    service().scriptAll(
        {action("echo", {{"gate", true}, {"extra", QJsonObject{{"visitorList", QJsonArray{}}}}}),
         action("echo", {{"gate", true}})});
    vzrpc::CVZWebSite site;
    site.id = 5;
    std::vector<int> codes;
    site.signal_checkOnlientVisitor.connect(
        [&](CVZBaseWebSite&, int& err, std::vector<vzrpc::CVZBaseVisitorInfo>& visitors) {
            codes.push_back(err);
            EXPECT_TRUE(visitors.empty());
        });
    site.signal_checkout.connect([&](CVZBaseWebSite&, int& err) { codes.push_back(err); });
    ASSERT_TRUE(site.checkOnlientVisitor(kToken, 0));
    ASSERT_TRUE(site.checkout(kToken));
    ASSERT_EQ(service().command({{"cmd", "held"}, {"count", 2}}).value("held").toArray().size(), 2);

    vzrpc::g_webSiteClerkModule.cancelAllRequests();
    EXPECT_EQ(vzrpc::g_webSiteClerkModule.pendingCount(), 0u);
    vztest::pumpFor(50);
    EXPECT_TRUE(codes.empty()); // nothing fires at the cancel itself

    site.id = 6;
    service().command({{"cmd", "release_all"}});
    ASSERT_TRUE(vztest::pumpUntil([&] { return codes.size() == 2; }, vztest::kRpcReplyWaitMs));
    EXPECT_EQ(codes, (std::vector<int>{VZRPC_ERR_CANCELLED, VZRPC_ERR_CANCELLED}));
    EXPECT_EQ(site.id, 6); // the echoed "this" (id 5) was not read
}

TEST_F(RemoteOps, SlotMayDeleteTheOwnerOrCallAgain)
{
    // Deleting the owner inside its slot: the request touches nothing after.
    auto* site = new vzrpc::CVZWebSite;
    int fired = 0;
    site->signal_getNoGroupClerk.connect(
        [&fired, site](CVZBaseWebSite& owner, int&, std::vector<vzrpc::CVZBaseClerkInfo>&) {
            EXPECT_EQ(&owner, site);
            ++fired;
            delete site;
        });
    ASSERT_TRUE(site->getNoGroupClerk(kToken));
    ASSERT_TRUE(vztest::pumpUntil([&] { return fired == 1; }, vztest::kRpcReplyWaitMs));

    // A retry from inside the slot reuses the connection.
    service().script("CVZBaseWebSite__checkout", {reply({{"err", 5001}}), reply({{"err", 0}})});
    vzrpc::CVZWebSite retrying;
    std::vector<int> codes;
    retrying.signal_checkout.connect([&](CVZBaseWebSite& owner, int& err) {
        codes.push_back(err);
        if (err != 0) {
            EXPECT_TRUE(owner.checkout(kToken));
        }
    });
    ASSERT_TRUE(retrying.checkout(kToken));
    ASSERT_TRUE(vztest::pumpUntil([&] { return codes.size() == 2; }, vztest::kRpcReplyWaitMs));
    vztest::pumpFor(50);
    EXPECT_EQ(codes, (std::vector<int>{5001, 0}));
}

TEST_F(RemoteOps, AReplyHookRunsBeforeTheSlotsForEachReplyOfItsOwnOperation)
{
    service().script("CVZBaseWebSite__checkout", {reply({{"err", 5001}}), reply({{"err", 0}})});
    service().script("CVZBaseWebSite__Alter", {reply({{"err", 7}})});
    vzrpc::CVZWebSite site;
    std::vector<std::string> order;
    ASSERT_TRUE((site.callsInFlight.setReplyHook<CVZBaseWebSite, int>(
        site.signal_checkout, [&order](CVZBaseWebSite& owner, int& err) {
            order.push_back("hook " + std::to_string(err));
            if (err != 0) {
                EXPECT_TRUE(owner.checkout(kToken)); // a retry keeps the hook
            }
        })));
    // One hook per entity: a second is refused and the caller connects a slot.
    EXPECT_FALSE((site.callsInFlight.setReplyHook<CVZBaseWebSite, int>(site.signal_Alter,
                                                                       [](CVZBaseWebSite&, int&) {})));
    site.signal_checkout.connect(
        [&](CVZBaseWebSite&, int& err) { order.push_back("slot " + std::to_string(err)); });
    site.signal_Alter.connect(
        [&](CVZBaseWebSite&, int& err) { order.push_back("alter " + std::to_string(err)); });

    ASSERT_TRUE(site.checkout(kToken));
    ASSERT_TRUE(vztest::pumpUntil([&] { return order.size() == 4; }, vztest::kRpcReplyWaitMs));
    ASSERT_TRUE(site.Alter(kToken));
    ASSERT_TRUE(vztest::pumpUntil([&] { return order.size() == 5; }, vztest::kRpcReplyWaitMs));
    vztest::pumpFor(50);
    EXPECT_EQ(order, (std::vector<std::string>{"hook 5001", "slot 5001", "hook 0", "slot 0", "alter 7"}));
}

TEST_F(RemoteOps, AReplyHookMayDeleteItsOwnerAndGoesWithIt)
{
    // The hook deletes the owner, and with it itself, from inside its own
    // run: nothing reads the freed entity afterwards (AddressSanitizer).
    auto* site = new vzrpc::CVZWebSite;
    int fired = 0;
    ASSERT_TRUE((site->callsInFlight.setReplyHook<CVZBaseWebSite, int, std::vector<vzrpc::CVZBaseClerkInfo>>(
        site->signal_getNoGroupClerk,
        [&fired, site](CVZBaseWebSite& owner, int&, std::vector<vzrpc::CVZBaseClerkInfo>&) {
            EXPECT_EQ(&owner, site);
            ++fired;
            delete site;
        })));
    ASSERT_TRUE(site->getNoGroupClerk(kToken));
    ASSERT_TRUE(vztest::pumpUntil([&] { return fired == 1; }, vztest::kRpcReplyWaitMs));

    // An entity that goes without a reply destroys its hook (and what it holds).
    auto held = std::make_shared<int>(1);
    {
        vzrpc::CVZWebSite unused;
        ASSERT_TRUE((unused.callsInFlight.setReplyHook<CVZBaseWebSite, int>(
            unused.signal_checkout, [held](CVZBaseWebSite&, int&) {})));
        EXPECT_EQ(held.use_count(), 2);
        vzrpc::CVZWebSite copy(unused); // a copy takes no hook
        EXPECT_FALSE(copy.callsInFlight.hasReplyHook());
    }
    EXPECT_EQ(held.use_count(), 1);
}

TEST_F(RemoteOps, SignalsFollowCompletionOrderNotCallOrder)
{
    service().script("CVZBaseWebSite__checkout", {action("echo", {{"gate", true}, {"err", 1}})});
    service().script("CVZBaseWebSite__Alter", {action("echo", {{"err", 2}})});
    vzrpc::CVZWebSite site;
    std::vector<int> order;
    site.signal_checkout.connect([&](CVZBaseWebSite&, int& err) { order.push_back(err); });
    site.signal_Alter.connect([&](CVZBaseWebSite&, int& err) { order.push_back(err); });
    ASSERT_TRUE(site.checkout(kToken));
    ASSERT_TRUE(site.Alter(kToken));
    ASSERT_TRUE(vztest::pumpUntil([&] { return order.size() == 1; }, 60000));
    // The other call may complete before the gated one has reached the server:
    // release it only once the server holds it.
    const QJsonArray held =
        service().command({{"cmd", "held"}, {"count", 1}, {"timeout", 60}}).value("held").toArray();
    ASSERT_EQ(held.size(), 1);
    service().command({{"cmd", "release"}, {"call", held[0].toInt()}});
    ASSERT_TRUE(vztest::pumpUntil([&] { return order.size() == 2; }, 60000));
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST_F(RemoteOps, AnEntityThatGoesAwayDetachesItsCallsInFlight)
{
    // Managers destroy entities when they clear, calls or not. A reply or a
    // cancel arriving afterwards is dropped: nothing reads into the freed
    // object (AddressSanitizer would fail this test) and no signal fires.
    const QJsonObject gated = action("echo", {{"gate", true}});
    service().script("CVZBaseWebSite__checkout", {gated, gated, gated});
    service().script("CVZBaseWebSite__Alter", {gated});
    auto waitHeld = [&](int count) {
        return service()
            .command({{"cmd", "held"}, {"count", count}, {"timeout", 60}}, 70000)
            .value("held")
            .toArray()
            .size();
    };
    auto waitIdle = [] {
        return vztest::pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; }, 60000);
    };
    int fired = 0;

    // The reply arrives after the entity went.
    auto gone = std::make_unique<vzrpc::CVZWebSite>();
    gone->signal_checkout.connect([&](CVZBaseWebSite&, int&) { ++fired; });
    ASSERT_TRUE(gone->checkout(kToken));
    ASSERT_TRUE(gone->Alter(kToken));
    EXPECT_EQ(gone->callsInFlight.size(), 2u);
    ASSERT_EQ(waitHeld(2), 2);
    gone.reset();
    service().command({{"cmd", "release_all"}});
    ASSERT_TRUE(waitIdle());

    // The cancel arrives after the entity went.
    gone = std::make_unique<vzrpc::CVZWebSite>();
    gone->signal_checkout.connect([&](CVZBaseWebSite&, int&) { ++fired; });
    ASSERT_TRUE(gone->checkout(kToken));
    ASSERT_EQ(waitHeld(1), 1);
    gone.reset();
    vzrpc::g_webSiteClerkModule.cancelAllRequests();
    service().command({{"cmd", "release_all"}});
    ASSERT_TRUE(waitIdle());
    vztest::pumpFor(50);
    EXPECT_EQ(fired, 0);

    // Copies and assignments neither take over calls nor detach the source's.
    vzrpc::CVZWebSite staying;
    staying.id = 3;
    std::vector<int> codes;
    staying.signal_checkout.connect([&](CVZBaseWebSite& owner, int& err) {
        EXPECT_EQ(&owner, &staying);
        codes.push_back(err);
    });
    ASSERT_TRUE(staying.checkout(kToken));
    ASSERT_EQ(waitHeld(1), 1);
    {
        vzrpc::CVZWebSite copy(staying);
        vzrpc::CVZWebSite assigned;
        assigned = staying;
        EXPECT_EQ(copy.callsInFlight.size(), 0u);
        EXPECT_EQ(assigned.callsInFlight.size(), 0u);
    }
    EXPECT_EQ(staying.callsInFlight.size(), 1u);
    service().command({{"cmd", "release_all"}});
    ASSERT_TRUE(vztest::pumpUntil([&] { return codes.size() == 1; }, 60000));
    EXPECT_EQ(codes, (std::vector<int>{0}));
    EXPECT_EQ(staying.callsInFlight.size(), 0u);
}

TEST_F(RemoteOps, TwoHundredQueuedCallsRunFourAtATimeInOrder)
{
    constexpr int kCalls = 200;
    QJsonArray gated;
    for (int i = 0; i < kCalls; ++i)
        gated.append(action("echo", {{"gate", true}}));
    service().script("CVZBaseProducts__checkout", gated);

    std::vector<std::unique_ptr<vzrpc::CVZProducts>> products;
    std::vector<int> finished;
    for (int i = 0; i < kCalls; ++i) {
        products.push_back(std::make_unique<vzrpc::CVZProducts>());
        products.back()->id = i;
        products.back()->signal_checkout.connect([&finished](vzrpc::CVZBaseProducts& p, int& err) {
            EXPECT_EQ(err, 0);
            finished.push_back(p.id);
        });
        ASSERT_TRUE(products.back()->checkout(kToken));
    }
    // The server answers one call at a time, oldest first; each answer lets
    // exactly the next queued call in. Calls that run side by side may reach
    // the server in any order, so they are told apart by the id they carry.
    for (int i = 0; i < kCalls; ++i) {
        const int expectHeld = std::min(4, kCalls - i);
        const QJsonObject held = service().command({{"cmd", "held"}, {"count", expectHeld}});
        const QJsonArray calls = held.value("held").toArray();
        const QJsonArray ids = held.value("ids").toArray();
        ASSERT_EQ(calls.size(), expectHeld) << "at call " << i;
        std::vector<int> heldIds;
        int callOfI = -1;
        for (int k = 0; k < ids.size(); ++k) {
            heldIds.push_back(ids[k].toInt());
            if (ids[k].toInt() == i)
                callOfI = calls[k].toInt();
        }
        std::sort(heldIds.begin(), heldIds.end());
        std::vector<int> oldest(expectHeld);
        std::iota(oldest.begin(), oldest.end(), i);
        ASSERT_EQ(heldIds, oldest) << "at call " << i;
        service().command({{"cmd", "release"}, {"call", callOfI}});
        ASSERT_TRUE(vztest::pumpUntil([&] { return int(finished.size()) == i + 1; }, vztest::kRpcReplyWaitMs))
            << "at call " << i;
    }
    std::vector<int> expected(kCalls);
    for (int i = 0; i < kCalls; ++i)
        expected[i] = i;
    EXPECT_EQ(finished, expected);
    EXPECT_EQ(service().command({{"cmd", "stats"}}).value("max_in_flight").toInt(), 4);
}
