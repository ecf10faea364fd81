// Contact key and contact base.
#include "VZContact.h"
#include "VZRecords.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using Key = CVZContact::SVZContactKey;

TEST(ContactKey, Validity)
{
    const struct
    {
        Key key;
        bool valid;
    } cases[] = {
        {Key(), false},     {Key(-1, -1), false}, {Key(0, 5), true},   {Key(1, 0), false},
        {Key(0, 0), false}, {Key(5, 7), true},    {Key(-1, 3), false}, {Key(1, -4), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.valid, c.key.isValid()) << c.key.kind << "," << c.key.id;

    Key k(3, 4);
    k.reset();
    EXPECT_EQ(Key(-1, -1), k);
}

TEST(ContactKey, OrderIsKindThenId)
{
    EXPECT_TRUE(Key(0, 9) < Key(1, 1));
    EXPECT_TRUE(Key(1, 2) < Key(1, 10));
    EXPECT_FALSE(Key(1, 2) < Key(1, 2));
    EXPECT_TRUE(Key(-1, 100) < Key(0, -5)); // signed comparison
    EXPECT_NE(Key(1, 2), Key(2, 1));

    std::map<Key, int> byKey{{Key(1, 10), 3}, {Key(0, 9), 1}, {Key(1, 2), 2}};
    std::vector<int> order;
    for (const auto& entry : byKey)
        order.push_back(entry.second);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
}

TEST(ContactKey, WireForm)
{
    uint8_t out[8];
    EXPECT_EQ(8, Key::packedSize());
    EXPECT_EQ(8, Key(1, 258).toBytes(out));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 1, 2}), std::vector<uint8_t>(out, out + 8));

    Key(-1, -2).toBytes(out);
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}),
              std::vector<uint8_t>(out, out + 8));

    Key back;
    EXPECT_EQ(8, back.fromBytes(out, 8));
    EXPECT_EQ(Key(-1, -2), back);

    const uint8_t big[] = {0x80, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0xAA};
    EXPECT_EQ(8, back.fromBytes(big, 9)); // extra bytes are not read
    EXPECT_EQ(Key(INT32_MIN, INT32_MAX), back);
}

TEST(ContactKey, ShortInputs)
{
    // Exactly sized copies so that ASan sees any read past the length.
    const std::vector<uint8_t> wire = {0, 0, 0, 1, 0, 0, 1, 2};
    for (int length = 0; length < 8; ++length) {
        std::vector<uint8_t> data(wire.begin(), wire.begin() + length);
        Key key(7, 9);
        EXPECT_EQ(-1, key.fromBytes(data.data(), length)) << length;
        // Fewer than 4 bytes leave the key alone; 4 to 7 take only the kind.
        EXPECT_EQ(length < 4 ? Key(7, 9) : Key(1, 9), key) << length;
    }
    Key key(7, 9);
    EXPECT_EQ(-1, key.fromBytes(nullptr, 0));
    EXPECT_EQ(-1, key.fromBytes(wire.data(), -3));
    EXPECT_EQ(Key(7, 9), key);
}

TEST(Contact, ConstructionEqualityAndAssignment)
{
    CVZContact empty;
    EXPECT_EQ(Key(-1, -1), empty.key());
    EXPECT_EQ("", empty.name());
    EXPECT_FALSE(empty.matches(""));

    CVZContact a;
    a.setKey(1, 42);
    a.setName("Alice");
    CVZContact b;
    b.setKey(1, 42);
    b.setName("Bob");
    EXPECT_NE(a, b) << "same key, other name";

    b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ("Alice", b.name());
    EXPECT_EQ(Key(1, 42), b.key());

    CVZContact c(a);
    EXPECT_EQ(a, c);
    const CVZContact& self = c;
    c = self;
    EXPECT_EQ(a, c);
}

TEST(Contact, CopyTakesTheVirtualDisplayName)
{
    CVZUserInfo user;
    user.setKey(0, 7);
    user.setRealName("Li");
    user.setUserName("li88");

    CVZContact plain;
    plain.copyFrom(user);
    EXPECT_EQ("Li(li88)", plain.storedName());
    EXPECT_EQ(Key(0, 7), plain.key());

    CVZContact copied(user);
    EXPECT_EQ("Li(li88)", copied.name());

    // Assignment copies only when key or stored name differ; the user's stored
    // name is empty, so a plain contact with key (0,7) and no name is "equal".
    CVZContact same;
    same.setKey(0, 7);
    same = user;
    EXPECT_EQ("", same.storedName());
}
