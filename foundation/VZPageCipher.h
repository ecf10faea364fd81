#pragma once
// On-disk format of encrypted database files.
//
// Every page of a keyed file, page 1 and its 100-byte header included, is the
// RC4 encryption of the plain page under the first 16 bytes of
// SHA-1(passphrase), the key stream restarted for each page; the page number
// does not enter and no bytes are reserved. A page is therefore the XOR of the
// plain page with the first page-size bytes of one key stream, which is
// computed once per key. The lock-byte page (the page holding the byte at
// 2^30) is never written by the engine and is left as it is.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vzcodec {

constexpr int kMinPageSize = 512;
constexpr int kMaxPageSize = 65536;
constexpr int64_t kLockByteOffset = 0x40000000;

bool isValidPageSize(int64_t size);
// Page number of the lock-byte page for the page size.
uint32_t lockBytePage(int pageSize);
// Page size stored in header bytes 16-17 (1 stands for 65536); 0 when invalid.
int headerPageSize(uint8_t high, uint8_t low);

class CVZPageKey
{
public:
    static constexpr size_t kStreamLength = kMaxPageSize;
    static constexpr size_t kKeyLength = 16;

    // Null when SHA-1 cannot be had.
    static std::shared_ptr<const CVZPageKey> fromPassphrase(const void* passphrase, size_t length);
    static std::shared_ptr<const CVZPageKey> fromRc4Key(const uint8_t* key, size_t length);
    // A fresh random key for files that only this process reads back.
    static std::shared_ptr<const CVZPageKey> random();

    explicit CVZPageKey(const uint8_t* rc4Key, size_t length);
    CVZPageKey(const CVZPageKey&) = delete;
    CVZPageKey& operator=(const CVZPageKey&) = delete;
    // Wipes the key stream.
    ~CVZPageKey();

    const uint8_t* stream() const { return m_stream.get(); }
    // XORs data with the key stream from streamOffset on
    // (streamOffset + length <= kStreamLength).
    void apply(uint8_t* data, size_t length, size_t streamOffset) const;

private:
    std::unique_ptr<uint8_t[]> m_stream;
};

// Encrypts or decrypts (the same operation) bytes of a database file that lie
// at fileOffset, as pages of pageSize; bytes of the lock-byte page stay as they are.
void cryptDatabaseRange(const CVZPageKey& key, int pageSize, int64_t fileOffset, uint8_t* data,
                        size_t length);
// Temporary files are only read back by their writer: the stream position is
// the file offset modulo the stream length.
void cryptTempRange(const CVZPageKey& key, int64_t fileOffset, uint8_t* data, size_t length);
// Sum of the bytes that the rollback journal's record checksum samples:
// every 200th byte, counted back from the end, never byte 0.
uint32_t journalChecksumSum(const uint8_t* page, int pageSize);

// True when the SHA-1 digest is available.
bool codecInitProvider();

} // namespace vzcodec
