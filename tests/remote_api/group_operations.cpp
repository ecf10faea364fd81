// Operations of the clerk, visitor, configuration, record, state, message,
// settings and service entities against the simulated remote API: request
// bodies as Python's xmlrpc.client reads them, replies read back in their
// listed order with defaults, and replies of the wrong shape.

#include "rpc_service.h"
#include "vztest_pump.h"

#include "clerks/VZBaseClerkGroupInfoRequests.h"
#include "clerks/VZBaseClerkInfoRequests.h"
#include "clerks/VZBaseVisitorInfoRequests.h"
#include "common/VZRpcRequest.h"
#include "messages/VZBaseCallBackCountRequests.h"
#include "messages/VZBaseClerkServiceRequests.h"
#include "messages/VZBaseClerkUploadInfoRequests.h"
#include "messages/VZBaseInviteRecordRequests.h"
#include "messages/VZBaseLeaveMsgWdCfgRequests.h"
#include "messages/VZBaseMessagesRequests.h"
#include "messages/VZBaseSMSServiceRequests.h"
#include "messages/VZBaseVisitCountRequests.h"
#include "messages/VZBaseWebHostRequests.h"
#include "messages/VZBaseWebRecordRequests.h"
#include "messages/VZClerkGroupInfoClerkInfoLink.h"
#include "records/VZBaseChatRecordRequests.h"
#include "records/VZBaseChatTypeRequests.h"
#include "records/VZBaseClerkStateRequests.h"
#include "records/VZBaseCommentRequests.h"
#include "records/VZBaseDealRecordRequests.h"
#include "records/VZBaseQuestionRequests.h"
#include "records/VZBaseVisitorSessionRequests.h"
#include "records/VZBaseVisitorStateRequests.h"
#include "sites/VZBaseWebSiteRequests.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

using XmlRpc::XmlRpcValue;

namespace {

const char* const kGroupToken = "tok";

class GroupOps : public vztest::RpcServiceTest
{
};

QJsonObject groupReply(const QJsonObject& value)
{
    return {{"kind", "reply"}, {"value", value}};
}

// A flat struct (every entity and record) or an array of them, as JSON.
QJsonValue toJson(const XmlRpcValue& value)
{
    switch (value.getType()) {
    case XmlRpcValue::TypeInt:
        return static_cast<const int&>(value);
    case XmlRpcValue::TypeString:
        return QString::fromStdString(static_cast<const std::string&>(value));
    case XmlRpcValue::TypeArray: {
        QJsonArray array;
        for (int i = 0; i < value.size(); ++i)
            array.append(toJson(value[i]));
        return array;
    }
    case XmlRpcValue::TypeStruct: {
        QJsonObject object;
        XmlRpcValue copy = value;
        const std::string text = value.toXml();
        static const std::regex name("<name>([^<]*)</name>");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator();
             ++it)
            object.insert(QString::fromStdString((*it)[1]), toJson(copy[std::string((*it)[1])]));
        return object;
    }
    default:
        return QJsonValue();
    }
}

// One call on a heap entity whose slot deletes it, as the client's callers
// do; `params` gets the entity's "this" before the call.
template <class D, class B, class Signal, class Call>
vztest::WireCase wireCase(const char* method, D* entity, Signal B::*signal, Call call, QJsonObject params,
                          std::vector<const char*> wireKeys)
{
    params.insert("this", toJson(entity->toXml()));
    auto invoke = [entity, signal, call](std::function<void()> done) {
        vztest::deleteOnReply(entity, signal, [done](auto&...) { done(); });
        const bool made = call(static_cast<B&>(*entity));
        if (!made)
            delete entity;
        return made;
    };
    return {method, method, invoke, params, std::move(wireKeys)};
}

std::vector<vztest::WireCase> groupWireCases()
{
    using namespace vzrpc;
    std::vector<vztest::WireCase> cases;

    auto* site = new CVZWebSite;
    site->id = 12;
    cases.push_back(
        wireCase("CVZBaseWebSite__checkoutMessageList", site, &CVZBaseWebSite::signal_checkoutMessageList,
                 [](CVZBaseWebSite& e) { return e.checkoutMessageList(kGroupToken, 1, 100, 200, 2, 20); },
                 {{"tokenkey", kGroupToken},
                  {"status", 1},
                  {"searchstarttime", 100},
                  {"searchendtime", 200},
                  {"Page", 2},
                  {"DataNum", 20}},
                 {"DataNum", "Page", "searchendtime", "searchstarttime", "status", "this", "tokenkey"}));

    // Clerks and visitors.
    auto* clerk = new CVZClerkInfo;
    clerk->userid = 5;
    cases.push_back(wireCase("CVZBaseClerkInfo__UpdateArea", clerk, &CVZBaseClerkInfo::signal_UpdateArea,
                             [](CVZBaseClerkInfo& e) { return e.UpdateArea(kGroupToken, "北京,上海"); },
                             {{"tokenkey", kGroupToken}, {"visitorareas", "北京,上海"}},
                             {"this", "tokenkey", "visitorareas"}));
    CVZBaseClerkGroupInfo group;
    group.id = 3;
    group.name = "G";
    cases.push_back(wireCase("CVZBaseClerkInfo__unLinkClerkGroup", new CVZClerkInfo,
                             &CVZBaseClerkInfo::signal_unLinkClerkGroup,
                             [group](CVZBaseClerkInfo& e) { return e.unLinkClerkGroup(kGroupToken, group); },
                             {{"tokenkey", kGroupToken}, {"ClerkGroup", toJson(group.toXml())}},
                             {"ClerkGroup", "this", "tokenkey"}));
    CVZBaseClerkInfo member;
    member.id = 8;
    cases.push_back(wireCase("CVZBaseClerkGroupInfo__allocate", new CVZClerkGroupInfo,
                             &CVZBaseClerkGroupInfo::signal_allocate,
                             [member](CVZBaseClerkGroupInfo& e) { return e.allocate(member); },
                             {{"Clerk", toJson(member.toXml())}}, {"Clerk", "this"}));
    cases.push_back(wireCase("CVZBaseClerkGroupInfo__bulksMoveMem", new CVZClerkGroupInfo,
                             &CVZBaseClerkGroupInfo::signal_bulksMoveMem,
                             [](CVZBaseClerkGroupInfo& e) { return e.bulksMoveMem(kGroupToken, {}, 4); },
                             {{"tokenkey", kGroupToken}, {"ClerkList", QJsonArray()}, {"oldGroupId", 4}},
                             {"ClerkList", "oldGroupId", "this", "tokenkey"}));
    cases.push_back(wireCase("CVZBaseClerkGroupInfo__swapClerk", new CVZClerkGroupInfo,
                             &CVZBaseClerkGroupInfo::signal_swapClerk,
                             [](CVZBaseClerkGroupInfo& e) { return e.swapClerk(kGroupToken, 3, -1); },
                             {{"tokenkey", kGroupToken}, {"clerkid", 3}, {"directions", -1}},
                             {"clerkid", "directions", "this", "tokenkey"}));
    std::vector<CVZBaseProducts> products(2);
    products[0].id = 1;
    products[1].id = 2;
    auto* card = new CVZBaseVisitorInfo;
    card->visitorid = 77;
    cases.push_back(wireCase(
        "CVZBaseVisitorInfo__bulksUpdateProducts", card, &CVZBaseVisitorInfo::signal_bulksUpdateProducts,
        [products](CVZBaseVisitorInfo& e) { return e.bulksUpdateProducts(kGroupToken, products); },
        {{"tokenkey", kGroupToken}, {"productList", toJson(CVZBaseProducts::listToXml(products))}},
        {"productList", "this", "tokenkey"}));

    // Configurations, records and states.
    cases.push_back(
        wireCase("CVZBaseChatRecord__checkRecordByClerks", new CVZChatRecord,
                 &CVZBaseChatRecord::signal_checkRecordByClerks,
                 [](CVZBaseChatRecord& e) { return e.checkRecordByClerks(kGroupToken, "1,2", 3, 20); },
                 {{"tokenkey", kGroupToken}, {"Clerks", "1,2"}, {"Page", 3}, {"DataNum", 20}},
                 {"Clerks", "DataNum", "Page", "this", "tokenkey"}));
    CVZBaseChatType chatType;
    chatType.name = "售后";
    cases.push_back(wireCase(
        "CVZBaseChatRecord__checkType", new CVZChatRecord, &CVZBaseChatRecord::signal_checkType,
        [chatType](CVZBaseChatRecord& e) { return e.checkType(kGroupToken, chatType); },
        {{"tokenkey", kGroupToken}, {"type", toJson(chatType.toXml())}}, {"this", "tokenkey", "type"}));
    cases.push_back(wireCase("CVZBaseChatType__addRecord", new CVZChatType,
                             &CVZBaseChatType::signal_addRecord,
                             [](CVZBaseChatType& e) { return e.addRecord(kGroupToken, {}); },
                             {{"tokenkey", kGroupToken}, {"chatRecordList", QJsonArray()}},
                             {"chatRecordList", "this", "tokenkey"}));
    cases.push_back(wireCase("CVZBaseChatType__swapPosition", new CVZChatType,
                             &CVZBaseChatType::signal_swapPosition,
                             [](CVZBaseChatType& e) { return e.swapPosition(kGroupToken, 4, 5); },
                             {{"tokenkey", kGroupToken}, {"firType", 4}, {"secType", 5}},
                             {"firType", "secType", "this", "tokenkey"}));
    cases.push_back(wireCase(
        "CVZBaseComment__checkCommentList", new CVZComment, &CVZBaseComment::signal_checkCommentList,
        [](CVZBaseComment& e) { return e.checkCommentList(kGroupToken, 0, 0, 0, 0, 0, 0); },
        {{"tokenkey", kGroupToken},
         {"searchStartTime", 0},
         {"searchEndTime", 0},
         {"Page", 0},
         {"DataNum", 0},
         {"hasRemark", 0},
         {"orderby", 0}},
        {"DataNum", "Page", "hasRemark", "orderby", "searchEndTime", "searchStartTime", "this", "tokenkey"}));
    std::vector<CVZBaseQuestion> questions(3);
    for (int i = 0; i < 3; ++i)
        questions[std::size_t(i)].questions = "q" + std::to_string(i);
    cases.push_back(
        wireCase("CVZBaseQuestion__bulkMove", new CVZQuestion, &CVZBaseQuestion::signal_bulkMove,
                 [questions](CVZBaseQuestion& e) { return e.bulkMove(kGroupToken, questions); },
                 {{"tokenkey", kGroupToken}, {"QuestionList", toJson(CVZBaseQuestion::listToXml(questions))}},
                 {"QuestionList", "this", "tokenkey"}));
    cases.push_back(wireCase(
        "CVZBaseDealRecord__checkList", new CVZDealRecord, &CVZBaseDealRecord::signal_checkList,
        [](CVZBaseDealRecord& e) { return e.checkList(kGroupToken, 2, 30); },
        {{"tokenkey", kGroupToken}, {"Page", 2}, {"DataNum", 30}}, {"DataNum", "Page", "this", "tokenkey"}));
    cases.push_back(wireCase("CVZBaseVisitorState__Alter", new CVZBaseVisitorState,
                             &CVZBaseVisitorState::signal_Alter,
                             [](CVZBaseVisitorState& e) { return e.Alter(); }, {}, {"this"}));
    cases.push_back(wireCase("CVZBaseVisitorState__updateVisitorState", new CVZBaseVisitorState,
                             &CVZBaseVisitorState::signal_updateVisitorState,
                             [](CVZBaseVisitorState& e) { return e.updateVisitorState(""); },
                             {{"visitors", ""}}, {"this", "visitors"}));
    CVZBaseSessionParam sessionParam;
    sessionParam.webname = "首页";
    sessionParam.websiteid = 12;
    cases.push_back(wireCase(
        "CVZBaseVisitorSession__Add", new CVZVisitorSession, &CVZBaseVisitorSession::signal_Add,
        [sessionParam](CVZBaseVisitorSession& e) { return e.Add(5, sessionParam); },
        {{"id", 5}, {"sessionParam", toJson(sessionParam.toXml())}}, {"id", "sessionParam", "this"}));
    cases.push_back(wireCase("CVZBaseClerkState__AlterClerkStates", new CVZBaseClerkState,
                             &CVZBaseClerkState::signal_AlterClerkStates,
                             [](CVZBaseClerkState& e) { return e.AlterClerkStates("a,b"); },
                             {{"users", "a,b"}}, {"this", "users"}));
    cases.push_back(wireCase(
        "CVZBaseClerkState__AlterState", new CVZBaseClerkState, &CVZBaseClerkState::signal_AlterState,
        [](CVZBaseClerkState& e) { return e.AlterState(12); }, {{"userid", 12}}, {"this", "userid"}));

    // Messages, settings and services.
    cases.push_back(wireCase("CVZBaseMessages__checkoutResponseList", new CVZMessages,
                             &CVZBaseMessages::signal_checkoutResponseList,
                             [](CVZBaseMessages& e) { return e.checkoutResponseList(""); },
                             {{"tokenkey", ""}}, {"this", "tokenkey"}));
    cases.push_back(
        wireCase("CVZBaseLeaveMsgWdCfg__Delete", new CVZLeaveMsgWdCfg, &CVZBaseLeaveMsgWdCfg::signal_Delete,
                 [](CVZBaseLeaveMsgWdCfg& e) { return e.Delete(kGroupToken, ""); },
                 {{"tokenkey", kGroupToken}, {"clerkids", ""}}, {"clerkids", "this", "tokenkey"}));
    cases.push_back(wireCase("CVZBaseVisitCount__Add", new CVZBaseVisitCount, &CVZBaseVisitCount::signal_Add,
                             [](CVZBaseVisitCount& e) { return e.Add(); }, {}, {"this"}));
    cases.push_back(wireCase("CVZBaseWebRecord__checkoutByDate", new CVZBaseWebRecord,
                             &CVZBaseWebRecord::signal_checkoutByDate,
                             [](CVZBaseWebRecord& e) { return e.checkoutByDate(kGroupToken, 7); },
                             {{"tokenkey", kGroupToken}, {"date", 7}}, {"date", "this", "tokenkey"}));
    auto* upload = new CVZBaseInviteRecord;
    upload->clerkid = 12;
    cases.push_back(wireCase("CVZBaseInviteRecord__updateInviteNum", upload,
                             &CVZBaseInviteRecord::signal_updateInviteNum,
                             [](CVZBaseInviteRecord& e) { return e.updateInviteNum(kGroupToken); },
                             {{"tokenkey", kGroupToken}}, {"this", "tokenkey"}));
    cases.push_back(wireCase("CVZBaseClerkService__checkoutWithoutTokenky", new CVZClerkService,
                             &CVZBaseClerkService::signal_checkoutWithoutTokenky,
                             [](CVZBaseClerkService& e) { return e.checkoutWithoutTokenky(7, 8, 9); },
                             {{"userid", 7}, {"visitorid", 8}, {"moduleid", 9}},
                             {"moduleid", "this", "userid", "visitorid"}));
    cases.push_back(wireCase("CVZBaseClerkService__DeleteByModuleid", new CVZClerkService,
                             &CVZBaseClerkService::signal_DeleteByModuleid,
                             [](CVZBaseClerkService& e) { return e.DeleteByModuleid(kGroupToken, 3); },
                             {{"tokenkey", kGroupToken}, {"moduleid", 3}}, {"moduleid", "this", "tokenkey"}));
    cases.push_back(wireCase(
        "CVZBaseClerkService__bulksAlter", new CVZClerkService, &CVZBaseClerkService::signal_bulksAlter,
        [](CVZBaseClerkService& e) { return e.bulksAlter(kGroupToken, {}); },
        {{"tokenkey", kGroupToken}, {"inList", QJsonArray()}}, {"inList", "this", "tokenkey"}));
    cases.push_back(wireCase("CVZBaseWebHost__Alter", new CVZWebHost, &CVZBaseWebHost::signal_Alter,
                             [](CVZBaseWebHost& e) { return e.Alter(); }, {}, {"this"}));
    cases.push_back(wireCase("CVZBaseCallBackCount__Alter", new CVZCallBackCount,
                             &CVZBaseCallBackCount::signal_Alter,
                             [](CVZBaseCallBackCount& e) { return e.Alter(kGroupToken); },
                             {{"tokenkey", kGroupToken}}, {"this", "tokenkey"}));
    return cases;
}

} // namespace

TEST_F(GroupOps, BodiesOfEveryGroupReadByPythonCarryTheirArguments)
{
    vztest::expectWireCases(service(), groupWireCases());
}

// --------------------------------------------------------------- replies

TEST_F(GroupOps, RepliesAreReadInTheirListedOrder)
{
    using namespace vzrpc;
    const QJsonArray records{QJsonObject{{"id", 70}, {"visitorid", 77}}, QJsonObject{{"id", 71}}};
    const QJsonObject paged{{"err", 0}, {"DataCount", 25}, {"ChatRecordList", records}};
    service().script("CVZBaseChatRecord__checkRecordByTime", {groupReply(paged)});
    service().script("CVZBaseChatRecord__checkpageChatRecord", {groupReply(paged)});
    service().script(
        "CVZBaseDealRecord__checkList",
        {groupReply({{"err", 3},
                     {"DataCount", 40},
                     {"dealRecords", QJsonArray{QJsonObject{{"recordid", 1}}, QJsonObject{{"recordid", 2}},
                                                QJsonObject{{"chattypename", "未分类"}}}}})});
    const QJsonObject types{{"err", 0},
                            {"chatTypes", QJsonArray{QJsonObject{{"name", "a"}}, QJsonObject{{"id", 2}}}}};
    service().script("CVZBaseChatType__checkChilds", {groupReply(types)});
    service().script("CVZBaseChatType__checkAllParents", {groupReply(types)});
    service().script(
        "CVZBaseClerkGroupInfo__getShowMem",
        {groupReply({{"err", 0},
                     {"ClerkList", QJsonArray{QJsonObject{{"id", 8}, {"nickname", "n"}}}},
                     {"ClerkStateList", QJsonArray{QJsonObject{{"clerkid", 8}, {"state", 2}}}}})});
    service().script("CVZBaseVisitorSession__Add",
                     {groupReply({{"this", QJsonObject{{"sessionid", "s-1"}}},
                                  {"sessionParam", QJsonObject{{"webname", "首页"}, {"websiteid", 12}}},
                                  {"err", 4}})});
    service().script("CVZBaseClerkService__checkoutWithoutTokenky",
                     {groupReply({{"err", 0}, {"statusvalue", 1}, {"clerkstate", 2}, {"csysmoduleid", 3}})});
    service().script("CVZBaseVisitCount__DirectChatting", {groupReply({{"err", 20}, {"otherclerkid", 9}})});
    service().script("CVZBaseVisitorState__checkOnlineVisitorNum",
                     {groupReply({{"err", 0}, {"totalNum", 10}})});

    int fired = 0;
    CVZChatRecord byTime;
    byTime.signal_checkRecordByTime.connect(
        [&](CVZBaseChatRecord&, int& err, int& count, std::vector<CVZBaseChatRecord>& list) {
            ++fired;
            EXPECT_EQ(err, 0);
            EXPECT_EQ(count, 25);
            ASSERT_EQ(list.size(), 2u);
            EXPECT_EQ(list[0].visitorid, 77);
            EXPECT_EQ(list[1].id, 71);
        });
    CVZChatRecord paged2;
    paged2.signal_checkpageChatRecord.connect(
        [&](CVZBaseChatRecord&, int& err, std::vector<CVZBaseChatRecord>& list, int& count) {
            ++fired;
            EXPECT_EQ(err, 0);
            EXPECT_EQ(list.size(), 2u);
            EXPECT_EQ(count, 25);
        });
    CVZBaseDealRecord deals;
    deals.signal_checkList.connect(
        [&](CVZBaseDealRecord&, std::vector<CVZBaseDealRecord>& list, int& err, int& count) {
            ++fired;
            // The list is read before err and kept whatever err says.
            ASSERT_EQ(list.size(), 3u);
            EXPECT_EQ(list[1].recordid, 2);
            EXPECT_EQ(list[2].chattypename, "未分类");
            EXPECT_EQ(err, 3);
            EXPECT_EQ(count, 40);
        });
    std::vector<std::string> childNames;
    std::vector<std::string> parentNames;
    CVZBaseChatType children;
    children.signal_checkChilds.connect([&](CVZBaseChatType&, std::vector<CVZBaseChatType>& list, int& err) {
        ++fired;
        EXPECT_EQ(err, 0);
        for (const CVZBaseChatType& t : list)
            childNames.push_back(t.name);
    });
    CVZBaseChatType parents;
    parents.signal_checkAllParents.connect(
        [&](CVZBaseChatType&, int& err, std::vector<CVZBaseChatType>& list) {
            ++fired;
            EXPECT_EQ(err, 0);
            for (const CVZBaseChatType& t : list)
                parentNames.push_back(t.name);
        });
    CVZClerkGroupInfo group;
    group.signal_getShowMem.connect([&](CVZBaseClerkGroupInfo&, int& err,
                                        std::vector<CVZBaseClerkInfo>& clerks,
                                        std::vector<CVZBaseClerkState>& states, int& memNum) {
        ++fired;
        EXPECT_EQ(err, 0);
        ASSERT_EQ(clerks.size(), 1u);
        EXPECT_EQ(clerks[0].nickname, "n");
        EXPECT_EQ(clerks[0].ispriority, 1) << "absent members of a profile keep their defaults of 1";
        EXPECT_EQ(clerks[0].allocatetype, 1);
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0].state, 2);
        EXPECT_EQ(memNum, 0);
    });
    CVZVisitorSession session;
    session.signal_Add.connect([&](CVZBaseVisitorSession& owner, CVZBaseSessionParam& param, int& err) {
        ++fired;
        EXPECT_EQ(owner.sessionid, "s-1");
        EXPECT_EQ(param.webname, "首页");
        EXPECT_EQ(param.websiteid, 12);
        EXPECT_EQ(param.weburl, "");
        EXPECT_EQ(err, 4);
    });
    CVZClerkService service1;
    service1.signal_checkoutWithoutTokenky.connect(
        [&](CVZBaseClerkService&, int& err, int& status, int& clerkState, int& module) {
            ++fired;
            EXPECT_EQ(err, 0);
            EXPECT_EQ(status, 1);
            EXPECT_EQ(clerkState, 2);
            EXPECT_EQ(module, 3);
        });
    CVZBaseVisitCount count;
    count.signal_DirectChatting.connect([&](CVZBaseVisitCount&, int& err, int& otherClerk) {
        ++fired;
        EXPECT_EQ(err, 20);
        EXPECT_EQ(otherClerk, 9);
    });
    CVZBaseVisitorState state;
    state.signal_checkOnlineVisitorNum.connect([&](CVZBaseVisitorState&, int& err, int& total, int& dialog) {
        ++fired;
        EXPECT_EQ(err, 0);
        EXPECT_EQ(total, 10);
        EXPECT_EQ(dialog, 0);
    });

    ASSERT_TRUE(byTime.checkRecordByTime(kGroupToken, "", 1, 10));
    ASSERT_TRUE(paged2.checkpageChatRecord(kGroupToken, 1, 10));
    ASSERT_TRUE(deals.checkList(kGroupToken, 1, 10));
    ASSERT_TRUE(children.checkChilds(kGroupToken));
    ASSERT_TRUE(parents.checkAllParents(kGroupToken));
    ASSERT_TRUE(group.getShowMem(kGroupToken));
    ASSERT_TRUE(session.Add(1, CVZBaseSessionParam()));
    ASSERT_TRUE(service1.checkoutWithoutTokenky(1, 2, 3));
    ASSERT_TRUE(count.DirectChatting(kGroupToken));
    ASSERT_TRUE(state.checkOnlineVisitorNum(kGroupToken));
    ASSERT_TRUE(vztest::pumpUntil([&] { return fired == 10; }, vztest::kRpcReplyWaitMs));
    EXPECT_EQ(childNames, parentNames);
    EXPECT_EQ(childNames, (std::vector<std::string>{"a", ""}));
}

TEST_F(GroupOps, AbsentValuesReadAsDefaults)
{
    using namespace vzrpc;
    service().script("CVZBaseClerkInfo__checkoutInfoByUserId", {groupReply({{"err", 2}})});
    service().script("CVZBaseClerkInfo__LinkClerkGroup", {groupReply({{"ClerkGroup", 5}, {"err", 1}})});
    service().script("CVZBaseClerkGroupInfo__LinkClerk", {groupReply({{"err", 0}})});
    service().script(
        "CVZBaseClerkGroupInfo__checkoutShowMember",
        {groupReply(
            {{"MemberList", QJsonArray{QJsonObject{{"clerkGroupInfo", 1}, {"clerkInfo", 2}, {"sort", 3}},
                                       QJsonObject{{"isshow", 1}}, 7}}})});
    service().script("CVZBaseVisitCount__checkout",
                     {groupReply({{"err", 0}, {"visitPages", QJsonObject{{"id", 1}}}})});
    service().script("CVZBaseMessages__checkoutResponseList",
                     {groupReply({{"ResponseList", QJsonArray{QJsonObject{{"remark", "r"}}}}})});
    service().script("CVZBaseVisitorSession__Add", {groupReply({{"err", 0}, {"sessionParam", "no struct"}})});
    service().script("CVZBaseQuestion__checkQuestionList",
                     {groupReply({{"err", 0},
                                  {"QuestionList", QJsonArray{QJsonObject{{"questions", "q"}, {"cid", 4}}}},
                                  {"DataCount", 57}})});
    service().script("CVZBaseSMSService__checkoutList",
                     {groupReply({{"err", 0}, {"Servicelist", QJsonArray()}})});
    service().script("CVZBaseClerkUploadInfo__checkout",
                     {groupReply({{"this", QJsonObject{{"clerkid", 12}}}})});

    int fired = 0;
    CVZClerkInfo clerk;
    clerk.userid = 5;
    clerk.signal_checkoutInfoByUserId.connect([&](CVZBaseClerkInfo& owner, int& err, int& state) {
        ++fired;
        EXPECT_EQ(owner.userid, 5);
        EXPECT_EQ(err, 2);
        EXPECT_EQ(state, 0);
    });
    CVZClerkInfo linking;
    linking.signal_LinkClerkGroup.connect([&](CVZBaseClerkInfo&, CVZBaseClerkGroupInfo& group, int& err) {
        ++fired;
        EXPECT_EQ(group.id, 0);
        EXPECT_EQ(group.name, "");
        EXPECT_EQ(err, 1);
    });
    CVZClerkGroupInfo group;
    group.signal_LinkClerk.connect([&](CVZBaseClerkGroupInfo&, CVZBaseClerkInfo& member, int& err) {
        ++fired;
        EXPECT_EQ(member.id, 0);
        EXPECT_EQ(member.ispriority, 1);
        EXPECT_EQ(err, 0);
    });
    CVZClerkGroupInfo shown;
    shown.signal_checkoutShowMember.connect(
        [&](CVZBaseClerkGroupInfo&, int& err, std::vector<SVZClerkGroupInfoClerkInfoLink>& links) {
            ++fired;
            EXPECT_EQ(err, 0);
            ASSERT_EQ(links.size(), 3u);
            EXPECT_EQ(links[0].clerkInfo, 2);
            EXPECT_EQ(links[0].sort, 3);
            EXPECT_EQ(links[0].isshow, 0);
            EXPECT_EQ(links[1].isshow, 1);
            EXPECT_EQ(links[1].clerkGroupInfo, 0);
            EXPECT_EQ(links[2].allocateTime, 0);
        });
    CVZBaseVisitCount count;
    count.signal_checkout.connect([&](CVZBaseVisitCount&, int& err, std::vector<CVZBaseWebRecord>& pages) {
        ++fired;
        EXPECT_EQ(err, 0);
        EXPECT_TRUE(pages.empty());
    });
    CVZMessages message;
    message.signal_checkoutResponseList.connect(
        [&](CVZBaseMessages&, int& err, std::vector<CVZBaseMessageResponse>& responses) {
            ++fired;
            EXPECT_EQ(err, 0);
            ASSERT_EQ(responses.size(), 1u);
            EXPECT_EQ(responses[0].remark, "r");
            EXPECT_EQ(responses[0].mid, 0);
        });
    CVZVisitorSession session;
    session.signal_Add.connect([&](CVZBaseVisitorSession&, CVZBaseSessionParam& param, int& err) {
        ++fired;
        EXPECT_EQ(param.toXml(), CVZBaseSessionParam().toXml());
        EXPECT_EQ(err, 0);
    });
    CVZQuestion question;
    question.signal_checkQuestionList.connect(
        [&](CVZBaseQuestion&, int& err, std::vector<CVZBaseQuestion>& list, int& total) {
            ++fired;
            EXPECT_EQ(err, 0);
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0].questions, "q");
            EXPECT_EQ(list[0].answer, "");
            EXPECT_EQ(list[0].cid, 4);
            EXPECT_EQ(total, 57);
        });
    CVZSMSService sms;
    sms.signal_checkoutList.connect([&](CVZBaseSMSService&, int& err, std::vector<CVZBaseSMSService>& list) {
        ++fired;
        EXPECT_EQ(err, 0);
        EXPECT_TRUE(list.empty());
    });
    CVZBaseClerkUploadInfo upload;
    upload.isMobilPhoneChatting = 1;
    upload.signal_checkout.connect([&](CVZBaseClerkUploadInfo& owner, int& err) {
        ++fired;
        EXPECT_EQ(owner.clerkid, 12);
        EXPECT_EQ(owner.isMobilPhoneChatting, 1) << "a member absent from \"this\" keeps the value sent";
        EXPECT_EQ(err, 0);
    });

    ASSERT_TRUE(clerk.checkoutInfoByUserId(kGroupToken));
    ASSERT_TRUE(linking.LinkClerkGroup(kGroupToken, CVZBaseClerkGroupInfo()));
    ASSERT_TRUE(group.LinkClerk(kGroupToken, CVZBaseClerkInfo()));
    ASSERT_TRUE(shown.checkoutShowMember(kGroupToken));
    ASSERT_TRUE(count.checkout(kGroupToken));
    ASSERT_TRUE(message.checkoutResponseList(kGroupToken));
    CVZBaseSessionParam sent;
    sent.name = "sent";
    ASSERT_TRUE(session.Add(1, sent));
    ASSERT_TRUE(question.checkQuestionList(kGroupToken, 1, 10));
    ASSERT_TRUE(sms.checkoutList(kGroupToken));
    ASSERT_TRUE(upload.checkout(kGroupToken));
    ASSERT_TRUE(vztest::pumpUntil([&] { return fired == 10; }, vztest::kRpcReplyWaitMs));
}

TEST_F(GroupOps, ValuesOfTheWrongTypeReport5003AndLeaveTheOwnerAlone)
{
    using namespace vzrpc;
    service().script("CVZBaseClerkGroupInfo__checkoutShowMember",
                     {groupReply({{"err", 0},
                                  {"MemberList",
                                   QJsonArray{QJsonObject{{"clerkInfo", 1}}, QJsonObject{{"sort", "x"}}}}})});
    service().script("CVZBaseClerkService__checkoutList",
                     {groupReply({{"err", 0}, {"list", QJsonArray{QJsonObject{{"moduleid", "x"}}}}})});
    service().script("CVZBaseVisitorSession__Add",
                     {groupReply({{"sessionParam", QJsonObject{{"websiteid", "12"}}}, {"err", 0}})});
    service().script("CVZBaseVisitCount__DirectChatting", {groupReply({{"err", 0}, {"otherclerkid", "9"}})});
    service().script("CVZBaseChatRecord__checkRecordNum",
                     {groupReply({{"err", 0}, {"totalNum", QJsonArray{1}}})});
    service().script(
        "CVZBaseVisitorInfo__checkout",
        {groupReply({{"this", QJsonObject{{"name", "changed"}, {"visitorid", "77"}}}, {"err", 0}})});
    // A list key that holds no array is no error: the list is empty.
    service().script("CVZBaseChatType__checkoutList", {groupReply({{"chatTypeList", "none"}, {"err", 6}})});

    std::vector<int> errs;
    CVZClerkGroupInfo group;
    group.signal_checkoutShowMember.connect(
        [&](CVZBaseClerkGroupInfo&, int& err, std::vector<SVZClerkGroupInfoClerkInfoLink>& links) {
            errs.push_back(err);
            EXPECT_TRUE(links.empty());
        });
    CVZClerkService services;
    services.signal_checkoutList.connect(
        [&](CVZBaseClerkService&, int& err, std::vector<CVZBaseClerkService>& list) {
            errs.push_back(err);
            EXPECT_TRUE(list.empty());
        });
    CVZVisitorSession session;
    session.signal_Add.connect([&](CVZBaseVisitorSession&, CVZBaseSessionParam& param, int& err) {
        errs.push_back(err);
        EXPECT_EQ(param.websiteid, 0);
    });
    CVZBaseVisitCount count;
    count.signal_DirectChatting.connect([&](CVZBaseVisitCount&, int& err, int&) { errs.push_back(err); });
    CVZChatRecord record;
    record.signal_checkRecordNum.connect(
        [&](CVZBaseChatRecord&, int& err, int&, int&) { errs.push_back(err); });
    CVZBaseVisitorInfo card;
    card.visitorid = 77;
    card.name = "kept";
    card.signal_checkout.connect([&](CVZBaseVisitorInfo& owner, int& err) {
        errs.push_back(err);
        EXPECT_EQ(owner.name, "kept");
        EXPECT_EQ(owner.visitorid, 77);
    });
    CVZBaseChatType types;
    types.signal_checkoutList.connect([&](CVZBaseChatType&, std::vector<CVZBaseChatType>& list, int& err) {
        errs.push_back(err);
        EXPECT_TRUE(list.empty());
    });

    ASSERT_TRUE(group.checkoutShowMember(kGroupToken));
    ASSERT_TRUE(services.checkoutList(kGroupToken));
    ASSERT_TRUE(session.Add(1, CVZBaseSessionParam()));
    ASSERT_TRUE(count.DirectChatting(kGroupToken));
    ASSERT_TRUE(record.checkRecordNum(kGroupToken));
    ASSERT_TRUE(card.checkout(kGroupToken));
    ASSERT_TRUE(types.checkoutList(kGroupToken));
    ASSERT_TRUE(vztest::pumpUntil([&] { return errs.size() == 7; }, vztest::kRpcReplyWaitMs));
    std::sort(errs.begin(), errs.end());
    EXPECT_EQ(errs, (std::vector<int>{6, VZRPC_ERR_PARSE, VZRPC_ERR_PARSE, VZRPC_ERR_PARSE, VZRPC_ERR_PARSE,
                                      VZRPC_ERR_PARSE, VZRPC_ERR_PARSE}));
}
