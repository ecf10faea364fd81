#include "VZPageCipher.h"

#include "VZRC4.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

namespace vzcodec {

bool isValidPageSize(int64_t size)
{
    return size >= kMinPageSize && size <= kMaxPageSize && (size & (size - 1)) == 0;
}

uint32_t lockBytePage(int pageSize)
{
    return static_cast<uint32_t>(kLockByteOffset / pageSize + 1);
}

int headerPageSize(uint8_t high, uint8_t low)
{
    const int size = (high << 8) | low;
    if (size == 1)
        return kMaxPageSize;
    return isValidPageSize(size) ? size : 0;
}

CVZPageKey::CVZPageKey(const uint8_t* rc4Key, size_t length) : m_stream(new uint8_t[kStreamLength])
{
    CVZRC4(rc4Key, length).keystream(m_stream.get(), kStreamLength);
}

CVZPageKey::~CVZPageKey()
{
    OPENSSL_cleanse(m_stream.get(), kStreamLength);
}

std::shared_ptr<const CVZPageKey> CVZPageKey::fromPassphrase(const void* passphrase, size_t length)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    const EVP_MD* sha1 = EVP_sha1();
    if (!sha1 || !EVP_Digest(passphrase, length, digest, &digestLength, sha1, nullptr) ||
        digestLength < kKeyLength)
        return nullptr;
    auto key = std::make_shared<const CVZPageKey>(digest, kKeyLength);
    OPENSSL_cleanse(digest, sizeof(digest));
    return key;
}

std::shared_ptr<const CVZPageKey> CVZPageKey::fromRc4Key(const uint8_t* key, size_t length)
{
    return std::make_shared<const CVZPageKey>(key, length);
}

std::shared_ptr<const CVZPageKey> CVZPageKey::random()
{
    uint8_t key[kKeyLength];
    if (RAND_bytes(key, sizeof(key)) != 1)
        return nullptr;
    auto result = std::make_shared<const CVZPageKey>(key, sizeof(key));
    OPENSSL_cleanse(key, sizeof(key));
    return result;
}

void CVZPageKey::apply(uint8_t* data, size_t length, size_t streamOffset) const
{
    const uint8_t* ks = m_stream.get() + streamOffset;
    size_t n = 0;
    // Word-wide XOR; memcpy keeps it free of alignment assumptions.
    for (; n + 8 <= length; n += 8) {
        uint64_t a;
        uint64_t b;
        std::memcpy(&a, data + n, 8);
        std::memcpy(&b, ks + n, 8);
        a ^= b;
        std::memcpy(data + n, &a, 8);
    }
    for (; n < length; ++n)
        data[n] ^= ks[n];
}

void cryptDatabaseRange(const CVZPageKey& key, int pageSize, int64_t fileOffset, uint8_t* data, size_t length)
{
    const uint32_t lockPage = lockBytePage(pageSize);
    while (length > 0) {
        const int64_t pageIndex = fileOffset / pageSize;
        const size_t within = static_cast<size_t>(fileOffset % pageSize);
        const size_t chunk = std::min(length, static_cast<size_t>(pageSize) - within);
        if (static_cast<uint64_t>(pageIndex + 1) != lockPage)
            key.apply(data, chunk, within);
        data += chunk;
        fileOffset += static_cast<int64_t>(chunk);
        length -= chunk;
    }
}

void cryptTempRange(const CVZPageKey& key, int64_t fileOffset, uint8_t* data, size_t length)
{
    while (length > 0) {
        const size_t within = static_cast<size_t>(fileOffset % CVZPageKey::kStreamLength);
        const size_t chunk = std::min(length, CVZPageKey::kStreamLength - within);
        key.apply(data, chunk, within);
        data += chunk;
        fileOffset += static_cast<int64_t>(chunk);
        length -= chunk;
    }
}

uint32_t journalChecksumSum(const uint8_t* page, int pageSize)
{
    uint32_t sum = 0;
    for (int i = pageSize - 200; i > 0; i -= 200)
        sum += page[i];
    return sum;
}

bool codecInitProvider()
{
    return EVP_sha1() != nullptr;
}

} // namespace vzcodec
