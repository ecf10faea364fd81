#include "VZContact.h"
#include "VZPackParam.h"

#include <gtest/gtest.h>

TEST(ContactKeyParam, KeyTravelsAsType25WithItsEightByteForm)
{
    const CVZContact::SVZContactKey key(1, 258);
    const CVZPackParam param = key.toPackParam();
    EXPECT_EQ(param.type(), 25U);
    ASSERT_EQ(param.length(), 8);
    EXPECT_EQ(std::vector<uint8_t>(param.value(), param.value() + 8),
              (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 1, 2}));

    CVZContact::SVZContactKey back;
    back.fromPackParam(param);
    EXPECT_EQ(back, key);

    const CVZContact::SVZContactKey negative(-1, -7);
    back.fromPackParam(negative.toPackParam());
    EXPECT_EQ(back, negative);
}

TEST(ContactKeyParam, OtherTypesAndShortValuesLeaveTheKeyAlone)
{
    const CVZContact::SVZContactKey original(0, 5);
    const uint8_t eight[] = {0, 0, 0, 1, 0, 0, 0, 9};

    CVZPackParam wrongType;
    wrongType.setValue(eight, 8);
    wrongType.setType(CVZPackParam::kTypeMessageBody);
    CVZContact::SVZContactKey key = original;
    key.fromPackParam(wrongType);
    EXPECT_EQ(key, original);
    key.fromPackParam(CVZPackParam(5));
    EXPECT_EQ(key, original);

    CVZPackParam empty;
    empty.setType(CVZPackParam::kTypeContactKey);
    key.fromPackParam(empty);
    EXPECT_EQ(key, original);

    // 4 to 7 bytes: the kind is taken, the id stays.
    CVZPackParam half;
    half.setValue(eight, 6);
    half.setType(CVZPackParam::kTypeContactKey);
    key.fromPackParam(half);
    EXPECT_EQ(key, CVZContact::SVZContactKey(1, 5));
}
