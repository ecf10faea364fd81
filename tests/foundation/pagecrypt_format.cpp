// The page format's building blocks: RC4, the key stream of a passphrase,
// page layout with the lock-byte page, and the reading of ATTACH key clauses.
#include "VZPageCipher.h"
#include "VZRC4.h"
#include "VZSqliteCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vzcodec;

namespace {

std::string hex(const uint8_t* data, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0x0f];
    }
    return out;
}

TEST(PageCryptRc4, PublishedVectors)
{
    struct SCase
    {
        std::string key, plain, cipher;
    };
    const SCase cases[] = {{"Key", "Plaintext", "bbf316e8d940af0ad3"},
                           {"Wiki", "pedia", "1021bf0420"},
                           {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"}};
    for (const SCase& c : cases) {
        std::string data = c.plain;
        CVZRC4(c.key.data(), c.key.size()).process(&data[0], data.size());
        EXPECT_EQ(hex(reinterpret_cast<const uint8_t*>(data.data()), data.size()), c.cipher) << c.key;
    }
}

TEST(PageCryptRc4, ProcessingInChunksContinuesTheStream)
{
    std::string whole(300, 'a');
    std::string chunks = whole;
    CVZRC4("k", 1).process(&whole[0], whole.size());
    CVZRC4 rc4("k", 1);
    rc4.process(&chunks[0], 7);
    rc4.process(&chunks[7], 293);
    EXPECT_EQ(whole, chunks);
}

// Vector computed by the Python reader (hashlib SHA-1, its own RC4).
TEST(PageCryptKey, PassphraseGivesRc4OfFirst16BytesOfSha1)
{
    auto key = CVZPageKey::fromPassphrase("7h5k9m2p", 8);
    ASSERT_TRUE(key);
    EXPECT_EQ(hex(key->stream(), 32), "2912a86cdb0ded289cc046baf735f5378d86bab4c806e37451b1a7d10d4f190c");
    EXPECT_EQ(hex(key->stream() + 1000, 16), "fb525e8a325cbd9e806b60b5c3a67890");
    EXPECT_TRUE(codecInitProvider());
}

TEST(PageCryptLayout, PageSizesAndLockBytePage)
{
    EXPECT_EQ(lockBytePage(512), 2097153u);
    EXPECT_EQ(lockBytePage(1024), 1048577u);
    EXPECT_EQ(lockBytePage(4096), 262145u);
    EXPECT_EQ(lockBytePage(65536), 16385u);
    EXPECT_EQ(headerPageSize(0x04, 0x00), 1024);
    EXPECT_EQ(headerPageSize(0x10, 0x00), 4096);
    EXPECT_EQ(headerPageSize(0x00, 0x01), 65536);
    EXPECT_EQ(headerPageSize(0x01, 0x00), 0); // 256 is too small
    EXPECT_EQ(headerPageSize(0x03, 0x00), 0); // not a power of two
    EXPECT_EQ(headerPageSize(0x00, 0x00), 0);
}

// Every page starts at the beginning of the key stream, whatever its number.
TEST(PageCryptLayout, EachPageRestartsTheStream)
{
    auto key = CVZPageKey::fromPassphrase("pw", 2);
    ASSERT_TRUE(key);
    const int pageSize = 1024;
    std::vector<uint8_t> data(3 * pageSize, 0);
    // A range that starts inside page 1 and ends inside page 3.
    cryptDatabaseRange(*key, pageSize, 100, data.data() + 100, data.size() - 200);
    for (size_t i = 100; i < data.size() - 100; ++i)
        ASSERT_EQ(data[i], key->stream()[i % pageSize]) << i;
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[data.size() - 1], 0);
}

// Pages around offset 2^30 without a 1 GiB file: the lock-byte page is left
// as it is, its neighbours are encrypted.
TEST(PageCryptLayout, LockBytePageIsSkipped)
{
    auto key = CVZPageKey::fromPassphrase("pw", 2);
    ASSERT_TRUE(key);
    for (int pageSize : {512, 1024, 4096, 65536}) {
        const int64_t lockPageStart = int64_t(lockBytePage(pageSize) - 1) * pageSize;
        ASSERT_EQ(lockPageStart, kLockByteOffset);
        std::vector<uint8_t> data(3 * size_t(pageSize), 0);
        cryptDatabaseRange(*key, pageSize, lockPageStart - pageSize, data.data(), data.size());
        for (int i = 0; i < pageSize; ++i) {
            ASSERT_EQ(data[i], key->stream()[i]) << pageSize;
            ASSERT_EQ(data[pageSize + i], 0) << pageSize;
            ASSERT_EQ(data[2 * pageSize + i], key->stream()[i]) << pageSize;
        }
    }
}

TEST(PageCryptLayout, TempRangesAreConsistentAcrossStreamWrap)
{
    auto key = CVZPageKey::random();
    ASSERT_TRUE(key);
    std::vector<uint8_t> data(3000, 0x5a);
    const int64_t offset = CVZPageKey::kStreamLength - 1000;
    cryptTempRange(*key, offset, data.data(), data.size());
    // Decrypting in two different chunks gives the plain bytes back.
    cryptTempRange(*key, offset, data.data(), 1500);
    cryptTempRange(*key, offset + 1500, data.data() + 1500, 1500);
    for (uint8_t b : data)
        ASSERT_EQ(b, 0x5a);
}

TEST(PageCryptLayout, JournalChecksumSamplesEvery200thByteFromTheEnd)
{
    std::vector<uint8_t> page(1024, 0);
    for (int i : {824, 624, 424, 224, 24})
        page[i] = 1;
    page[0] = 100;  // never sampled
    page[1023] = 7; // not sampled either
    EXPECT_EQ(journalChecksumSum(page.data(), 1024), 5u);
}

TEST(PageCryptAttach, KeyClauses)
{
    struct SCase
    {
        const char* sql;
        SVZAttachKey::EKind kind;
        std::string value;
    };
    const SCase cases[] = {
        {"ATTACH 'a.db' AS a", SVZAttachKey::inherit, "main"},
        {"attach database 'a.db' as a;", SVZAttachKey::inherit, "main"},
        {"ATTACH 'a.db' AS a KEY 'it''s'", SVZAttachKey::text, "it's"},
        {"  /* c */ ATTACH 'a.db' AS a -- x\n KEY \"pw\" ; SELECT 1", SVZAttachKey::text, "pw"},
        {"ATTACH 'a.db' AS key KEY 'pw'", SVZAttachKey::text, "pw"},
        {"ATTACH 'a.db' AS a KEY pw", SVZAttachKey::text, "pw"},
        {"ATTACH 'a.db' AS a KEY x'00ff'", SVZAttachKey::blob, std::string("\x00\xff", 2)},
        {"ATTACH 'a.db' AS a KEY NULL", SVZAttachKey::inherit, "main"},
        {"ATTACH 'a.db' AS a KEY ''", SVZAttachKey::text, ""},
        {"ATTACH ('a' || '.db') AS a KEY 'pw'", SVZAttachKey::text, "pw"},
        {"ATTACH 'a.db' AS a KEY 12", SVZAttachKey::invalid, ""},
        {"ATTACH 'a.db' AS a KEY 'p' || 'w'", SVZAttachKey::invalid, ""},
        {"ATTACH 'a.db' AS a KEY x'0'", SVZAttachKey::invalid, ""},
        {"ATTACH 'a.db' AS a KEY ?1", SVZAttachKey::invalid, ""},
        {"VACUUM INTO 'copy.db'", SVZAttachKey::inherit, "main"},
        {"vacuum aux into 'copy.db'", SVZAttachKey::inherit, "aux"},
        {"VACUUM", SVZAttachKey::none, ""},
        {"SELECT 'ATTACH'", SVZAttachKey::none, ""},
        {"DETACH a", SVZAttachKey::none, ""},
        {"", SVZAttachKey::none, ""},
    };
    for (const SCase& c : cases) {
        const SVZAttachKey key = parseAttachKey(c.sql);
        EXPECT_EQ(key.kind, c.kind) << c.sql;
        if (c.kind != SVZAttachKey::invalid && c.kind != SVZAttachKey::none) {
            EXPECT_EQ(key.value, c.value) << c.sql;
        }
    }
}

TEST(PageCryptSettings, LocalDatabaseKeyIsASetting)
{
    EXPECT_EQ(localDatabaseKey(), "7h5k9m2p");
    setLocalDatabaseKey("other");
    EXPECT_EQ(localDatabaseKey(), "other");
    setLocalDatabaseKey("7h5k9m2p");
}

TEST(PageCryptApi, CodecNeverHandsAKeyOut)
{
    void* key = reinterpret_cast<void*>(1);
    int length = 5;
    sqlite3CodecGetKey(nullptr, 0, &key, &length);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(length, 0);
}

} // namespace
