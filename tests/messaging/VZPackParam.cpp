#include "VZPackParam.h"

#include "pack_test_util.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <memory>

using namespace packtest;

namespace {

Bytes header(uint32_t type, uint32_t length)
{
    return {uint8_t(type >> 24),   uint8_t(type >> 16),   uint8_t(type >> 8),   uint8_t(type),
            uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
}

// Parses from a heap copy of exactly the given bytes, so ASan sees any over-read.
int parseExact(CVZPackParam& param, const Bytes& bytes)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return param.parse(copy.get(), copy.get() + bytes.size());
}

} // namespace

struct EncodingCase
{
    const char* name;
    CVZPackParam param;
    Bytes wire;
};

TEST(PackParam, ConstructorsProduceExactWireBytes)
{
    const EncodingCase cases[] = {
        {"int 1", CVZPackParam(1), {0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 1}},
        {"int -2", CVZPackParam(-2), {0, 0, 0, 1, 0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"int64 high 1 low 2",
         CVZPackParam(int64_t{4294967298}),
         {0, 0, 0, 11, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 2}},
        {"string abc", CVZPackParam(std::string("abc")), {0, 0, 0, 2, 0, 0, 0, 4, 'a', 'b', 'c', 0}},
        {"char* abc", CVZPackParam("abc"), {0, 0, 0, 2, 0, 0, 0, 4, 'a', 'b', 'c', 0}},
        {"empty string", CVZPackParam(std::string()), {0, 0, 0, 2, 0, 0, 0, 1, 0}},
        {"bool true", CVZPackParam(true), {0, 0, 0, 3, 0, 0, 0, 1, 1}},
        {"bool false", CVZPackParam(false), {0, 0, 0, 3, 0, 0, 0, 1, 0}},
        {"bool word 1", CVZPackParam::boolean(1), {0, 0, 0, 3, 0, 0, 0, 1, 1}},
        {"bool word 2", CVZPackParam::boolean(2), {0, 0, 0, 3, 0, 0, 0, 1, 0}},
        {"bool word 0x101", CVZPackParam::boolean(0x101), {0, 0, 0, 3, 0, 0, 0, 1, 1}},
        {"empty list", CVZPackParam(std::vector<CVZPackParam>{}), {0, 0, 0, 4, 0, 0, 0, 0}},
        {"list of int and bool",
         CVZPackParam(std::vector<CVZPackParam>{CVZPackParam(7), CVZPackParam(true)}),
         {0, 0, 0, 4, 0, 0, 0, 21, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 1, 1}},
        {"empty item", CVZPackParam(), {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.param.size(), static_cast<int>(c.wire.size()));
        EXPECT_EQ(serialized(c.param), c.wire);
        EXPECT_EQ(c.param.value() == nullptr, c.param.length() <= 0);
    }
}

TEST(PackParam, TypedReadersAndNeutralValues)
{
    EXPECT_EQ(CVZPackParam(1).toInt(), 1);
    EXPECT_EQ(CVZPackParam(INT_MIN).toInt(), INT_MIN);
    EXPECT_EQ(CVZPackParam(int64_t{-5}).toInt64(), -5);
    EXPECT_EQ(CVZPackParam(int64_t{4294967298}).toInt64(), 4294967298);
    EXPECT_EQ(CVZPackParam("abc").toString(), "abc");
    EXPECT_TRUE(CVZPackParam(true).isTrue());
    EXPECT_FALSE(CVZPackParam::boolean(2).isTrue());

    // Wrong type: the neutral value.
    EXPECT_EQ(CVZPackParam("abc").toInt(), -1);
    EXPECT_EQ(CVZPackParam(1).toInt64(), -1);
    EXPECT_EQ(CVZPackParam(1).toString(), "");
    EXPECT_FALSE(CVZPackParam(1).isTrue());
    EXPECT_EQ(CVZPackParam().toInt(), -1);

    // A type-3 item whose first byte is 2 reads as false.
    CVZPackParam two;
    const uint8_t b = 2;
    two.setValue(&b, 1);
    two.setType(CVZPackParam::kTypeBool);
    EXPECT_FALSE(two.isTrue());
}

TEST(PackParam, ShortValuesOfTheRightTypeGiveNeutralValues)
{
    // Built from the wire, so the values are exactly as long as announced.
    struct Case
    {
        uint32_t type;
        Bytes value;
    };
    const Case cases[] = {
        {1, {}}, {1, {0, 0, 1}}, {11, {}}, {11, {0, 0, 0, 0, 0, 0, 1}}, {3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " length " << c.value.size());
        CVZPackParam param;
        ASSERT_EQ(parseExact(param, concat(header(c.type, uint32_t(c.value.size())), c.value)),
                  8 + int(c.value.size()));
        EXPECT_EQ(param.toInt(), -1);
        EXPECT_EQ(param.toInt64(), -1);
        EXPECT_FALSE(param.isTrue());
    }
}

TEST(PackParam, ToStringStopsAtNulAndNeverPastTheValue)
{
    struct Case
    {
        Bytes value;
        std::string expected;
    };
    const Case cases[] = {
        {{'a', 'b', 0, 'c', 0}, "ab"},
        {{'x', 'y', 'z'}, "xyz"}, // no NUL at all
        {{0}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        CVZPackParam param;
        ASSERT_GT(parseExact(param, concat(header(2, uint32_t(c.value.size())), c.value)), 0);
        EXPECT_EQ(param.toString(), c.expected);
    }
}

TEST(PackParam, ParseTableOfHeadersAndLengths)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        int expected;
        int32_t length;
    };
    const Bytes five = {1, 2, 3, 4, 5};
    const Case cases[] = {
        {"empty", {}, -1, 0},
        {"3 bytes", {0, 0, 1}, -1, 0},
        {"7 bytes", {0, 0, 0, 1, 0, 0, 0}, -1, 0},
        {"length 5, 4 bytes", concat(header(24, 5), {1, 2, 3, 4}), -1, 0},
        {"length 5, 5 bytes", concat(header(24, 5), five), 13, 5},
        {"length 5, 6 bytes", concat(header(24, 5), {1, 2, 3, 4, 5, 6}), 13, 5},
        {"length 0", header(24, 0), 8, 0},
        {"top bit set", header(24, 0x80000000U), 8, INT32_MIN},
        {"minus one", concat(header(24, 0xFFFFFFFFU), five), 8, -1},
        {"INT_MAX", concat(header(24, 0x7FFFFFFFU), five), -1, 0},
        {"INT_MAX - 7", concat(header(24, 0x7FFFFFF8U), five), -1, 0},
        {"INT_MAX - 8", concat(header(24, 0x7FFFFFF7U), five), -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVZPackParam param;
        EXPECT_EQ(parseExact(param, c.bytes), c.expected);
        if (c.expected > 0) {
            EXPECT_EQ(param.type(), 24U);
            EXPECT_EQ(param.length(), c.length);
            // Never a negative size, whatever the length field holds.
            EXPECT_EQ(param.size(), c.expected);
            EXPECT_EQ(param.value() == nullptr, c.length <= 0);
            if (c.length > 0) {
                EXPECT_EQ(Bytes(param.value(), param.value() + c.length), five);
            }
        }
    }
}

TEST(PackParam, ParseGuardsAgainstPointerOverflowNearEndOfBuffer)
{
    // A large length must be compared as a count; begin + 8 + length would wrap.
    Bytes bytes = header(2, 0x7FFFFFFFU);
    bytes.push_back('a');
    CVZPackParam param;
    EXPECT_EQ(param.parse(bytes.data(), bytes.data() + bytes.size()), -1);
    EXPECT_EQ(param.parse(nullptr, nullptr), -1);
    EXPECT_EQ(param.parse(bytes.data() + 4, bytes.data()), -1);
}

TEST(PackParam, NegativeLengthItemReserialisesWithinItsSize)
{
    CVZPackParam param;
    ASSERT_EQ(parseExact(param, header(24, 0xFFFFFF00U)), 8);
    Bytes out(static_cast<size_t>(param.size()));
    EXPECT_EQ(param.serialize(out.data()), 8);
    EXPECT_EQ(out, header(24, 0xFFFFFF00U));
    // A list that nests it still counts 8 bytes for it.
    CVZPackParam list(std::vector<CVZPackParam>{param, CVZPackParam(3)});
    EXPECT_EQ(list.length(), 8 + 12);
    const auto items = list.toList();
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[1].toInt(), 3);
}

TEST(PackParam, RoundTripThroughSerializeAndParse)
{
    const CVZPackParam originals[] = {
        CVZPackParam(123456),
        CVZPackParam(int64_t{-1234567890123}),
        CVZPackParam("hello, world"),
        CVZPackParam(true),
        CVZPackParam(std::vector<CVZPackParam>{CVZPackParam(1), CVZPackParam("x")}),
    };
    for (const auto& original : originals) {
        const Bytes wire = serialized(original);
        CVZPackParam copy;
        ASSERT_EQ(parseExact(copy, wire), static_cast<int>(wire.size()));
        EXPECT_EQ(copy.type(), original.type());
        EXPECT_EQ(copy.length(), original.length());
        EXPECT_EQ(serialized(copy), wire);
    }
}

TEST(PackParam, NestedListsSplitLevelByLevel)
{
    const CVZPackParam inner(std::vector<CVZPackParam>{CVZPackParam(5), CVZPackParam("in")});
    const CVZPackParam outer(std::vector<CVZPackParam>{CVZPackParam("before"), inner, CVZPackParam(false)});

    CVZPackParam parsed;
    const Bytes wire = serialized(outer);
    ASSERT_EQ(parseExact(parsed, wire), static_cast<int>(wire.size()));
    const auto level1 = parsed.toList();
    ASSERT_EQ(level1.size(), 3U);
    EXPECT_EQ(level1[0].toString(), "before");
    EXPECT_EQ(level1[1].type(), uint32_t(CVZPackParam::kTypeList));
    EXPECT_EQ(level1[2].type(), uint32_t(CVZPackParam::kTypeBool));
    EXPECT_FALSE(level1[2].isTrue());
    const auto level2 = level1[1].toList();
    ASSERT_EQ(level2.size(), 2U);
    EXPECT_EQ(level2[0].toInt(), 5);
    EXPECT_EQ(level2[1].toString(), "in");

    EXPECT_TRUE(CVZPackParam(std::vector<CVZPackParam>{}).toList().empty());
    EXPECT_TRUE(CVZPackParam().toList().empty());
}

TEST(PackParam, ToListDropsACutShortLastElement)
{
    struct Case
    {
        const char* name;
        Bytes tail;
    };
    const Case cases[] = {
        {"3 header bytes", {0, 0, 0}},
        {"7 header bytes", {0, 0, 0, 1, 0, 0, 0}},
        {"value cut short", concat(header(1, 4), {0, 0})},
        {"huge length", concat(header(2, 0x7FFFFFFFU), {'a'})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes value =
            concat(concat(serialized(CVZPackParam(9)), serialized(CVZPackParam("ok"))), c.tail);
        CVZPackParam list;
        ASSERT_GT(parseExact(list, concat(header(4, uint32_t(value.size())), value)), 0);
        const auto items = list.toList();
        ASSERT_EQ(items.size(), 2U);
        EXPECT_EQ(items[0].toInt(), 9);
        EXPECT_EQ(items[1].toString(), "ok");
    }
}

TEST(PackParam, CopiesOwnIndependentBuffers)
{
    auto original = std::make_unique<CVZPackParam>("shared?");
    CVZPackParam copy(*original);
    CVZPackParam assigned;
    assigned = *original;
    ASSERT_NE(copy.value(), original->value());
    ASSERT_NE(assigned.value(), original->value());

    original->setValue("zz", 2);
    EXPECT_EQ(copy.toString(), "shared?");
    original.reset();
    EXPECT_EQ(copy.toString(), "shared?");
    EXPECT_EQ(assigned.toString(), "shared?");

    CVZPackParam& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.toString(), "shared?");

    CVZPackParam moved(std::move(copy));
    EXPECT_EQ(moved.toString(), "shared?");
    EXPECT_EQ(copy.length(), 0); // NOLINT(bugprone-use-after-move): moved-from stays consistent
    EXPECT_EQ(copy.value(), nullptr);
}

TEST(PackParam, SetValueKeepsTypeAndDropsValueForNonPositiveLength)
{
    CVZPackParam param(42);
    const uint8_t bytes[] = {1, 2, 3};
    param.setValue(bytes, 3);
    EXPECT_EQ(param.type(), uint32_t(CVZPackParam::kTypeInt));
    EXPECT_EQ(param.length(), 3);
    EXPECT_EQ(param.toInt(), -1); // 3 bytes: too short to read
    param.setValue(bytes, 0);
    EXPECT_EQ(param.value(), nullptr);
    EXPECT_EQ(param.size(), 8);
    param.setValue(bytes, -4);
    EXPECT_EQ(param.value(), nullptr);
    EXPECT_EQ(param.size(), 8);
}

TEST(PackParam, SendToWritesTheSerialisedItem)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const CVZPackParam param("wire");
    EXPECT_TRUE(param.sendTo(fds[0]));
    EXPECT_TRUE(CVZPackParam(std::vector<CVZPackParam>{}).sendTo(fds[0]));
    Bytes got(64);
    const ssize_t n = ::recv(fds[1], got.data(), got.size(), 0);
    got.resize(n > 0 ? size_t(n) : 0);
    EXPECT_EQ(got, concat(serialized(param), header(4, 0)));
    ::close(fds[1]);
    ::close(fds[0]);
    EXPECT_FALSE(param.sendTo(fds[0]));
}
