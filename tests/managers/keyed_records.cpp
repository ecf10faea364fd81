// The keyed stores' hash index and their ordered walk stay one through every
// change, against a plain ordered map doing the same.
#include "VZKeyedRecords.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Key = CVZContact::SVZContactKey;

TEST(KeyedRecords, LookupsAndTheKeyOrderedWalkFollowAPlainMapThroughEveryChange)
{
    TVZKeyedRecords<std::string> records;
    std::map<Key, std::string> plain;
    std::mt19937 random(38);
    // Both kinds and negative ids: the hash packs kind and id, the order compares them.
    const auto someKey = [&random]() { return Key(int(random() % 3) - 1, int(random() % 40) - 5); };
    for (int step = 0; step < 5000; ++step) {
        const Key key = someKey();
        const std::string value = std::to_string(step);
        switch (random() % 8) {
        case 0:
        case 1:
            records.assign(key, value);
            plain[key] = value;
            break;
        case 2:
        case 3: {
            const bool inserted = plain.emplace(key, value).second;
            ASSERT_EQ(records.insert(key, value), inserted);
            break;
        }
        case 4:
        case 5:
            ASSERT_EQ(records.erase(key), plain.erase(key) > 0);
            break;
        case 6:
            if (std::string* held = records.find(key)) {
                *held += "+"; // a change through the index is seen by the walk
                plain[key] += "+";
            }
            break;
        default:
            if (step % 1000 == 999) {
                records.clear();
                plain.clear();
            }
        }
        const Key probe = someKey();
        const auto expected = plain.find(probe);
        const std::string* found = records.find(probe);
        ASSERT_EQ(found != nullptr, expected != plain.end()) << "step " << step;
        ASSERT_EQ(records.contains(probe), expected != plain.end());
        if (found) {
            ASSERT_EQ(*found, expected->second);
        }
        ASSERT_EQ(records.size(), plain.size());
    }
    EXPECT_EQ(records.ordered(), plain);
    using Entries = std::vector<std::pair<const Key, std::string>>;
    EXPECT_EQ(Entries(records.begin(), records.end()), Entries(plain.begin(), plain.end()));
}

} // namespace
