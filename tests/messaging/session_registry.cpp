// The handler registry's re-entrancy rules, the stored-message record, the
// message body and the message-id form.
#include "VZMessageDispatchClient.h"
#include "VZTriggerController.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct IListener
{
    virtual void onEvent(int value) = 0;

protected:
    ~IListener() = default;
};

class Registry : public CVZTriggerController<IListener>
{
public:
    void fireEvent(int value)
    {
        fire([&](IListener& l) { l.onEvent(value); });
    }
};

// Logs "name:value" and runs an action inside its call.
struct Listener : IListener
{
    Listener(std::string n, std::vector<std::string>& log) : name(std::move(n)), log(log) {}
    void onEvent(int value) override
    {
        log.push_back(name + ":" + std::to_string(value));
        if (action) {
            auto run = action;
            run(value);
        }
    }
    std::string name;
    std::vector<std::string>& log;
    std::function<void(int)> action;
};

// Handlers are walked in address order; an array keeps that order known.
struct RegistryTest : ::testing::Test
{
    std::vector<std::string> log;
    std::vector<Listener> listeners{{"a", log}, {"b", log}, {"c", log}, {"d", log}};
    Listener& a = listeners[0];
    Listener& b = listeners[1];
    Listener& c = listeners[2];
    Listener& d = listeners[3];
    Registry registry;
};

} // namespace

TEST_F(RegistryTest, AHandlerRemovingItselfIsNotCalledAgainAndIsGoneAfterwards)
{
    registry.addHandler(&a);
    registry.addHandler(&b);
    a.action = [&](int) { registry.removeHandler(&a); };
    registry.fireEvent(1);
    registry.fireEvent(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "b:2"}));
    EXPECT_FALSE(registry.hasHandler(&a));
}

TEST_F(RegistryTest, RemovingAHandlerNotYetReachedPreventsItsCall)
{
    registry.addHandler(&a);
    registry.addHandler(&b);
    registry.addHandler(&c);
    a.action = [&](int) { registry.removeHandler(&c); };
    registry.fireEvent(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1"}));
    EXPECT_EQ(registry.handlerCount(), 2u);
}

TEST_F(RegistryTest, AHandlerAddedDuringAFireGetsThatEventAtItsEndAndLaterOnes)
{
    registry.addHandler(&b);
    b.action = [&](int value) {
        if (value == 1) {
            registry.addHandler(&a); // before b by address: not reached by the walk
            registry.addHandler(&b); // already registered: changes nothing
        }
    };
    registry.fireEvent(1);
    registry.fireEvent(2);
    EXPECT_EQ(log, (std::vector<std::string>{"b:1", "a:1", "a:2", "b:2"}));
}

TEST_F(RegistryTest, AHandlerAddedAndRemovedInOneFireIsNeverCalled)
{
    registry.addHandler(&a);
    a.action = [&](int) {
        registry.addHandler(&c);
        registry.removeHandler(&c);
    };
    registry.fireEvent(1);
    registry.fireEvent(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:2"}));
    EXPECT_FALSE(registry.hasHandler(&c));
}

TEST_F(RegistryTest, NestedFiresDeferRemovalsToTheOutermostEnd)
{
    registry.addHandler(&a);
    registry.addHandler(&b);
    registry.addHandler(&c);
    a.action = [&](int value) {
        if (value == 1) {
            registry.removeHandler(&b);
            registry.fireEvent(2); // b is already out of this fire
            EXPECT_TRUE(registry.hasHandler(&b));
        }
    };
    registry.fireEvent(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:2", "c:2", "c:1"}));
    EXPECT_FALSE(registry.hasHandler(&b));
}

TEST_F(RegistryTest, HandlersAddedDuringAFireMayAddMore)
{
    registry.addHandler(&d);
    d.action = [&](int value) {
        if (value == 1)
            registry.addHandler(&c);
    };
    c.action = [&](int value) {
        if (value == 1)
            registry.addHandler(&a);
    };
    registry.fireEvent(1);
    EXPECT_EQ(log, (std::vector<std::string>{"d:1", "c:1", "a:1"}));
    EXPECT_EQ(registry.handlerCount(), 3u);
}

TEST_F(RegistryTest, RemovingUnknownOrNullHandlersAndFiringEmptyChangeNothing)
{
    registry.fireEvent(1);
    registry.removeHandler(&a);
    registry.removeHandler(nullptr);
    registry.addHandler(nullptr);
    registry.addHandler(&b);
    registry.fireEvent(2);
    EXPECT_EQ(log, std::vector<std::string>{"b:2"});
    EXPECT_EQ(registry.handlerCount(), 1u);
}

TEST(SessionSignInFlag, FireSignInClearsThePendingFlagWithoutHandlers)
{
    ASSERT_EQ(registerAsyncSocketWindowClass(), 0);
    CVZMessageDispatchClient session;
    ASSERT_TRUE(session.initialize("127.0.0.1", 9));
    session.setSelf(VZContactKey(0, 5));
    session.signIn();
    EXPECT_TRUE(session.isSignInPending());
    session.fireSignIn(3, 0);
    EXPECT_FALSE(session.isSignInPending());
}

TEST(MessageInfo, RecordsParseFieldByField)
{
    const uint8_t record[] = {0, 0, 0, 42, 0, 0, 0, 1, 0, 0, 0, 7, 0x01, 0x02, 0, 0, 0, 3, 'a', 'b', 'c'};
    CVZMessageInfo info;
    ASSERT_EQ(info.parse(record, sizeof record), 21);
    EXPECT_EQ(info.contactKey(), VZContactKey(1, 42)); // id before kind
    EXPECT_EQ(info.number(), 7u);
    EXPECT_TRUE(info.firstFlag());
    EXPECT_FALSE(info.secondFlag()); // only 1 is true
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.bytes()), 3), "abc");
    EXPECT_EQ(info.size(), 21);
    for (int cut : {0, 3, 7, 11, 12, 13, 17, 20}) {
        CVZMessageInfo partial;
        EXPECT_EQ(partial.parse(record, cut), -1) << cut;
    }
    // A length far beyond the bytes present.
    uint8_t huge[sizeof record];
    std::copy(record, record + sizeof record, huge);
    huge[14] = 0xFF;
    EXPECT_EQ(CVZMessageInfo().parse(huge, sizeof huge), -1);

    // Written back as 0/1 flags, and read again through its item.
    const CVZPackParam item = info.toPackParam();
    EXPECT_EQ(item.type(), CVZPackParam::kTypeMessageInfo);
    EXPECT_EQ(item.value()[13], 0);
    const CVZMessageInfo again(item);
    EXPECT_TRUE(again.isValid());
    EXPECT_EQ(again.number(), 7u);
    EXPECT_FALSE(CVZMessageInfo(CVZPackParam(5)).isValid()); // not a type-27 item
    EXPECT_FALSE(CVZMessageInfo(record, 17).isValid());
}

TEST(MessageBody, OnlyATypeTwentyFourItemFillsIt)
{
    const uint8_t bytes[] = {'x', 0, 'y'};
    const CVZMessage message(bytes, 3);
    const CVZPackParam item = message.toPackParam();
    EXPECT_EQ(item.type(), CVZPackParam::kTypeMessageBody);
    const CVZMessage back(item);
    EXPECT_TRUE(back.isValid());
    uint8_t out[3] = {};
    EXPECT_EQ(back.copyTo(out), 3);
    EXPECT_EQ(out[2], 'y');
    const CVZMessage other(CVZPackParam(std::string("text")));
    EXPECT_FALSE(other.isValid());
    EXPECT_EQ(other.length(), 0);
    EXPECT_EQ(other.bytes(), nullptr);
}

TEST(MessageId, CounterFollowedByTheTime)
{
    EXPECT_EQ(CVZMessageDispatchClient::messageIdOf(5, 1700000000), 51700000000LL);
    EXPECT_EQ(CVZMessageDispatchClient::messageIdOf(123, 1700000000), 1231700000000LL);
    const uint64_t first = CVZMessageDispatchClient::nextSerial();
    EXPECT_EQ(CVZMessageDispatchClient::nextSerial(), first + 1);
}
