// A reply tells which of its values it carried: a count of 0 or an empty list
// read from a reply that left them out is not the same answer as one that
// said so, and a caller that must tell "none" from "not said" asks here.
#include "rpc_service.h"
#include "vztest_pump.h"

#include "records/VZBaseChatRecordRequests.h"
#include "records/VZBaseDealRecordRequests.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ReplyCarried : public vztest::RpcServiceTest
{
};

TEST_F(ReplyCarried, EachValueIsMarkedOnlyWhenTheReplyCarriedIt)
{
    using namespace vzrpc;
    struct Case
    {
        const char* what;
        QJsonObject action;
        std::vector<bool> carried; // err, DataCount, ChatRecordList
    };
    const auto reply = [](const QJsonObject& value) {
        return QJsonObject{{"kind", "reply"}, {"value", value}};
    };
    const std::vector<Case> cases = {
        {"count and list",
         reply({{"err", 0}, {"DataCount", 0}, {"ChatRecordList", QJsonArray{}}}),
         {true, true, true}},
        {"no list", reply({{"err", 0}, {"DataCount", 0}}), {true, true, false}},
        {"no count",
         reply({{"err", 0}, {"ChatRecordList", QJsonArray{QJsonObject{{"id", 1}}}}}),
         {true, false, true}},
        {"a list that is no array",
         reply({{"err", 0}, {"DataCount", 2}, {"ChatRecordList", "x"}}),
         {true, true, false}},
        {"nothing but this", reply({{"this", QJsonObject{{"id", 3}}}}), {false, false, false}},
        {"refused", QJsonObject{{"kind", "status"}, {"status", 500}}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service().script("CVZBaseChatRecord__checkRecordByTime", {c.action});
        CVZChatRecord probe;
        std::vector<bool> seen;
        bool fired = false;
        probe.signal_checkRecordByTime.connect(
            [&](CVZBaseChatRecord& owner, int&, int&, std::vector<CVZBaseChatRecord>&) {
                fired = true;
                for (unsigned i = 0; i < 3; ++i)
                    seen.push_back(owner.callsInFlight.lastReplyCarried(i));
            });
        ASSERT_TRUE(probe.checkRecordByTime("tok", "90", 1, 50));
        ASSERT_TRUE(vztest::pumpUntil([&] { return fired; }, vztest::kRpcReplyWaitMs));
        EXPECT_EQ(seen, c.carried);
    }

    // The order is the signal's: the deal records' list comes first.
    service().script("CVZBaseDealRecord__checkList", {reply({{"dealRecords", QJsonArray{}}, {"err", 0}})});
    CVZBaseDealRecord deals;
    std::vector<bool> seen;
    deals.signal_checkList.connect(
        [&](CVZBaseDealRecord& owner, std::vector<CVZBaseDealRecord>&, int&, int&) {
            for (unsigned i = 0; i < 3; ++i)
                seen.push_back(owner.callsInFlight.lastReplyCarried(i));
        });
    ASSERT_TRUE(deals.checkList("tok", 1, 50));
    ASSERT_TRUE(vztest::pumpUntil([&] { return !seen.empty(); }, vztest::kRpcReplyWaitMs));
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
}

} // namespace
