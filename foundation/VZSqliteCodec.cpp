#include "VZSqliteCodec.h"

#include "VZPageCipher.h"
#include "VZTextUtil.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vzcodec {
namespace {

using KeyRef = std::shared_ptr<const CVZPageKey>;

const char kVfsName[] = "vzcodec";
const char kProviderError[] = "Cryptographic provider not available";
const char kForeignFileError[] = "the database file was not opened through the page codec";
const char kWalError[] = "a database in WAL mode cannot be re-keyed";
// Magic, record count, checksum seed, original size, sector size, page size.
constexpr int kJournalHeaderFields = 28;

sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_vfs;

uint32_t getBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void putBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

enum class EVZFileKind
{
    database, // a main or attached database file
    journal,  // its rollback journal
    temp,     // deleted on close; read back only by its writer
    other     // super-journals, WAL files of plain databases
};

// The codec's state for one database file (one per pager).
struct SVZCryptBlock
{
    KeyRef readKey;  // decrypts every page read; encrypts page images written to the journal
    KeyRef writeKey; // encrypts every page written to the file; differs from readKey only while re-keying
    bool active() const { return readKey || writeKey; }
};

struct CVZCodecFile
{
    CVZCodecFile(EVZFileKind k, sqlite3_file* r) : kind(k), real(r) {}
    CVZCodecFile(const CVZCodecFile&) = delete;
    CVZCodecFile& operator=(const CVZCodecFile&) = delete;
    ~CVZCodecFile()
    {
        if (!scratch.empty())
            OPENSSL_cleanse(scratch.data(), scratch.size());
    }

    EVZFileKind kind;
    sqlite3_file* real; // the base file system's file, inside the same allocation

    // database
    SVZCryptBlock block;
    int headerPageSize = 0;   // page size in the file's own header, 0 while unknown
    int playbackPageSize = 0; // page size of the journal being played back into the file

    std::vector<uint8_t> scratch; // the encrypted copy of what is being written

    // journal
    CVZCodecFile* database = nullptr; // not owned: the pager closes a journal before its database
    int journalPageSize = -1;         // from the journal header; -1 not read yet, 0 no valid header
    int64_t fieldOffset = -1;         // last 4-byte field seen (a record's page number) and its value
    uint32_t fieldValue = 0;
    int64_t writtenImageEnd = -1; // end of the page image just written, where its checksum follows
    uint32_t writtenShift = 0;    // checksum over the encrypted image minus checksum over the plain one
    int64_t readImageEnd = -1;
    uint32_t readShift = 0;

    // temp
    KeyRef tempKey;
};

// The memory SQLite allocates for an open file (szOsFile bytes): this shell,
// then the base file system's file.
struct SVZFileShell
{
    sqlite3_file base;
    CVZCodecFile* codec; // owned: made in xOpen, deleted in xClose; SQLite fixes the file's lifetime
};
constexpr size_t kRealOffset = (sizeof(SVZFileShell) + 15) & ~size_t(15);

sqlite3_file* realFileOf(sqlite3_file* file)
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
}

CVZCodecFile& codecOf(sqlite3_file* file)
{
    return *reinterpret_cast<SVZFileShell*>(file)->codec;
}

extern const sqlite3_io_methods kPlainMethods;
extern const sqlite3_io_methods kKeyedMethods;

bool isOurs(const sqlite3_file* file)
{
    return file && (file->pMethods == &kPlainMethods || file->pMethods == &kKeyedMethods);
}

CVZCodecFile* databaseOf(sqlite3_file* file)
{
    if (!isOurs(file))
        return nullptr;
    CVZCodecFile& codec = codecOf(file);
    return codec.kind == EVZFileKind::database ? &codec : nullptr;
}

// Keyed files lose the shared-memory methods, so that the engine keeps them
// out of WAL mode as it does on a file system without shared memory.
void setKeys(sqlite3_file* file, KeyRef readKey, KeyRef writeKey)
{
    CVZCodecFile& codec = codecOf(file);
    codec.block.readKey = std::move(readKey);
    codec.block.writeKey = std::move(writeKey);
    file->pMethods = codec.block.active() ? &kKeyedMethods : &kPlainMethods;
}

uint8_t* scratchCopy(CVZCodecFile& f, const void* data, int amount)
{
    if (f.scratch.size() < static_cast<size_t>(amount))
        f.scratch.resize(static_cast<size_t>(amount));
    std::memcpy(f.scratch.data(), data, static_cast<size_t>(amount));
    return f.scratch.data();
}

int readReal(CVZCodecFile& f, void* buffer, int amount, sqlite3_int64 offset)
{
    return f.real->pMethods->xRead(f.real, buffer, amount, offset);
}

int writeReal(CVZCodecFile& f, const void* buffer, int amount, sqlite3_int64 offset)
{
    return f.real->pMethods->xWrite(f.real, buffer, amount, offset);
}

// Bytes really read by a short read; the engine zero-fills the rest and
// expects zeros there, not decrypted zeros.
size_t bytesPresent(CVZCodecFile& f, sqlite3_int64 offset, int amount)
{
    sqlite3_int64 size = 0;
    if (f.real->pMethods->xFileSize(f.real, &size) != SQLITE_OK || size <= offset)
        return 0;
    return static_cast<size_t>(std::min<sqlite3_int64>(amount, size - offset));
}

// ---- database files

void noteHeader(CVZCodecFile& f, const uint8_t* plain, size_t length, sqlite3_int64 offset)
{
    if (offset <= 16 && offset + static_cast<sqlite3_int64>(length) >= 18) {
        const int size = headerPageSize(plain[16 - offset], plain[17 - offset]);
        if (size)
            f.headerPageSize = size;
    }
}

// The page size the file is laid out in. A journal being played back lays
// its pages out in its own size, whatever the header on disk says now.
int formatPageSize(CVZCodecFile& f, int amount)
{
    if (f.playbackPageSize)
        return f.playbackPageSize;
    if (!f.headerPageSize) {
        uint8_t head[18];
        if (readReal(f, head, sizeof(head), 0) == SQLITE_OK) {
            if (f.block.readKey)
                f.block.readKey->apply(head, sizeof(head), 0);
            f.headerPageSize = headerPageSize(head[16], head[17]);
        }
    }
    if (f.headerPageSize)
        return f.headerPageSize;
    return isValidPageSize(amount) ? amount : kMaxPageSize;
}

// A keyed file never gets the WAL version bytes: the format has no WAL.
bool writesWalVersion(const uint8_t* data, int amount, sqlite3_int64 offset)
{
    for (sqlite3_int64 pos : {18, 19}) {
        if (offset <= pos && offset + amount > pos && data[pos - offset] == 2)
            return true;
    }
    return false;
}

int databaseRead(CVZCodecFile& f, void* buffer, int amount, sqlite3_int64 offset)
{
    const int rc = readReal(f, buffer, amount, offset);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return rc;
    auto* data = static_cast<uint8_t*>(buffer);
    const size_t valid = rc == SQLITE_OK ? static_cast<size_t>(amount) : bytesPresent(f, offset, amount);
    const CVZPageKey* key = f.block.readKey.get();
    if (!key) {
        noteHeader(f, data, valid, offset);
        return rc;
    }
    if (offset <= 16 && offset + static_cast<sqlite3_int64>(valid) >= 18) {
        // The header tells how the rest of this read is laid out.
        const int size =
            headerPageSize(data[16 - offset] ^ key->stream()[16], data[17 - offset] ^ key->stream()[17]);
        if (size)
            f.headerPageSize = size;
    }
    cryptDatabaseRange(*key, formatPageSize(f, amount), offset, data, valid);
    return rc;
}

int databaseWrite(CVZCodecFile& f, const void* buffer, int amount, sqlite3_int64 offset)
{
    const auto* data = static_cast<const uint8_t*>(buffer);
    noteHeader(f, data, static_cast<size_t>(amount), offset);
    if (f.block.active() && writesWalVersion(data, amount, offset))
        return SQLITE_IOERR_WRITE;
    if (!f.block.writeKey)
        return writeReal(f, buffer, amount, offset);
    uint8_t* out = scratchCopy(f, data, amount);
    cryptDatabaseRange(*f.block.writeKey, formatPageSize(f, amount), offset, out,
                       static_cast<size_t>(amount));
    return writeReal(f, out, amount, offset);
}

// ---- rollback journals
//
// A journal is a header (padded to the sector size, a multiple of 8), then
// records: page number (4 bytes), page image, checksum (4 bytes). Page images
// are the only page-sized writes and reads at offsets 4 modulo 8, except a
// super-journal name, which follows the lock-byte page number instead of a
// real one. Images are encrypted under the database's read key and the
// checksum is kept over the encrypted image.

const CVZPageKey* journalKey(const CVZCodecFile& j)
{
    return j.database ? j.database->block.readKey.get() : nullptr;
}

int journalPageSizeOf(CVZCodecFile& j)
{
    if (j.journalPageSize < 0) {
        uint8_t head[kJournalHeaderFields];
        j.journalPageSize = 0;
        if (readReal(j, head, sizeof(head), 0) == SQLITE_OK && isValidPageSize(getBE32(head + 24)))
            j.journalPageSize = static_cast<int>(getBE32(head + 24));
    }
    return j.journalPageSize;
}

bool isPageImage(CVZCodecFile& j, int amount, sqlite3_int64 offset)
{
    const int pageSize = journalPageSizeOf(j);
    if (!pageSize || amount != pageSize || offset % 8 != 4)
        return false;
    uint32_t pageNumber = 0;
    if (j.fieldOffset == offset - 4) {
        pageNumber = j.fieldValue;
    } else {
        uint8_t field[4];
        if (readReal(j, field, sizeof(field), offset - 4) != SQLITE_OK)
            return false;
        pageNumber = getBE32(field);
    }
    return pageNumber != 0 && pageNumber != lockBytePage(pageSize);
}

void forgetJournalLayout(CVZCodecFile& j)
{
    j.journalPageSize = -1;
    j.fieldOffset = -1;
    j.writtenImageEnd = -1;
    j.readImageEnd = -1;
    if (j.database)
        j.database->playbackPageSize = 0;
}

int journalWrite(CVZCodecFile& j, const void* buffer, int amount, sqlite3_int64 offset)
{
    const auto* data = static_cast<const uint8_t*>(buffer);
    if (j.database)
        j.database->playbackPageSize = 0; // written to: a transaction, not a playback
    if (offset == 0) {
        forgetJournalLayout(j);
        if (amount >= kJournalHeaderFields) {
            const uint32_t size = getBE32(data + 24);
            j.journalPageSize = isValidPageSize(size) ? static_cast<int>(size) : 0;
        }
    }
    const CVZPageKey* key = journalKey(j);
    if (amount == 4) {
        if (key && offset == j.writtenImageEnd) {
            uint8_t checksum[4];
            putBE32(checksum, getBE32(data) + j.writtenShift);
            j.writtenImageEnd = -1;
            return writeReal(j, checksum, 4, offset);
        }
        j.fieldOffset = offset;
        j.fieldValue = getBE32(data);
        return writeReal(j, buffer, amount, offset);
    }
    if (key && isPageImage(j, amount, offset)) {
        uint8_t* out = scratchCopy(j, data, amount);
        key->apply(out, static_cast<size_t>(amount), 0);
        j.writtenShift = journalChecksumSum(out, amount) - journalChecksumSum(data, amount);
        const int rc = writeReal(j, out, amount, offset);
        j.writtenImageEnd = rc == SQLITE_OK ? offset + amount : -1;
        return rc;
    }
    return writeReal(j, buffer, amount, offset);
}

int journalRead(CVZCodecFile& j, void* buffer, int amount, sqlite3_int64 offset)
{
    const int rc = readReal(j, buffer, amount, offset);
    if (rc != SQLITE_OK)
        return rc;
    auto* data = static_cast<uint8_t*>(buffer);
    const CVZPageKey* key = journalKey(j);
    if (amount == 4) {
        if (key && offset == j.readImageEnd) {
            putBE32(data, getBE32(data) - j.readShift);
            j.readImageEnd = -1;
            return rc;
        }
        j.fieldOffset = offset;
        j.fieldValue = getBE32(data);
        return rc;
    }
    if (key && isPageImage(j, amount, offset)) {
        const uint32_t stored = journalChecksumSum(data, amount);
        key->apply(data, static_cast<size_t>(amount), 0);
        j.readShift = stored - journalChecksumSum(data, amount);
        j.readImageEnd = offset + amount;
        j.database->playbackPageSize = amount;
    }
    return rc;
}

// ---- temporary files

int tempRead(CVZCodecFile& f, void* buffer, int amount, sqlite3_int64 offset)
{
    const int rc = readReal(f, buffer, amount, offset);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return rc;
    const size_t valid = rc == SQLITE_OK ? static_cast<size_t>(amount) : bytesPresent(f, offset, amount);
    cryptTempRange(*f.tempKey, offset, static_cast<uint8_t*>(buffer), valid);
    return rc;
}

int tempWrite(CVZCodecFile& f, const void* buffer, int amount, sqlite3_int64 offset)
{
    uint8_t* out = scratchCopy(f, buffer, amount);
    cryptTempRange(*f.tempKey, offset, out, static_cast<size_t>(amount));
    return writeReal(f, out, amount, offset);
}

// ---- I/O methods

KeyRef codecDeriveKey(const void* passphrase, size_t length)
{
    return CVZPageKey::fromPassphrase(passphrase, length);
}

int ioClose(sqlite3_file* file)
{
    auto* shell = reinterpret_cast<SVZFileShell*>(file);
    CVZCodecFile* codec = shell->codec;
    if (!codec)
        return SQLITE_OK;
    if (codec->kind == EVZFileKind::journal && codec->database)
        codec->database->playbackPageSize = 0;
    const int rc = codec->real->pMethods->xClose(codec->real);
    delete codec;
    shell->codec = nullptr;
    return rc;
}

int ioRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    CVZCodecFile& f = codecOf(file);
    switch (f.kind) {
    case EVZFileKind::database:
        return databaseRead(f, buffer, amount, offset);
    case EVZFileKind::journal:
        return journalRead(f, buffer, amount, offset);
    case EVZFileKind::temp:
        return tempRead(f, buffer, amount, offset);
    case EVZFileKind::other:
        break;
    }
    return readReal(f, buffer, amount, offset);
}

int ioWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    CVZCodecFile& f = codecOf(file);
    switch (f.kind) {
    case EVZFileKind::database:
        return databaseWrite(f, buffer, amount, offset);
    case EVZFileKind::journal:
        return journalWrite(f, buffer, amount, offset);
    case EVZFileKind::temp:
        return tempWrite(f, buffer, amount, offset);
    case EVZFileKind::other:
        break;
    }
    return writeReal(f, buffer, amount, offset);
}

// Methods the codec does not change go straight to the wrapped file.
template <auto Method, typename... Args> int passThrough(sqlite3_file* file, Args... args)
{
    sqlite3_file* real = codecOf(file).real;
    return (real->pMethods->*Method)(real, args...);
}

constexpr auto ioSync = passThrough<&sqlite3_io_methods::xSync, int>;
constexpr auto ioFileSize = passThrough<&sqlite3_io_methods::xFileSize, sqlite3_int64*>;
constexpr auto ioLock = passThrough<&sqlite3_io_methods::xLock, int>;
constexpr auto ioUnlock = passThrough<&sqlite3_io_methods::xUnlock, int>;
constexpr auto ioCheckReservedLock = passThrough<&sqlite3_io_methods::xCheckReservedLock, int*>;
constexpr auto ioSectorSize = passThrough<&sqlite3_io_methods::xSectorSize>;
constexpr auto ioDeviceCharacteristics = passThrough<&sqlite3_io_methods::xDeviceCharacteristics>;

int ioTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    CVZCodecFile& f = codecOf(file);
    if (f.kind == EVZFileKind::journal)
        forgetJournalLayout(f);
    return f.real->pMethods->xTruncate(f.real, size);
}

// PRAGMA key = '...' keys the file the pragma names (main when unqualified).
int pragmaKey(sqlite3_file* file, char** arguments)
{
    const char* value = arguments[2];
    if (!value || !*value)
        return SQLITE_OK;
    if (!codecInitProvider()) {
        arguments[0] = sqlite3_mprintf("%s", kProviderError);
        return SQLITE_ERROR;
    }
    KeyRef key = codecDeriveKey(value, std::strlen(value));
    if (!key)
        return SQLITE_ERROR;
    setKeys(file, key, key);
    return SQLITE_OK;
}

int ioFileControl(sqlite3_file* file, int op, void* argument)
{
    CVZCodecFile& f = codecOf(file);
    if (op == SQLITE_FCNTL_PRAGMA && f.kind == EVZFileKind::database) {
        char** arguments = static_cast<char**>(argument);
        if (arguments[1] && sqlite3_stricmp(arguments[1], "key") == 0)
            return pragmaKey(file, arguments);
    }
    return f.real->pMethods->xFileControl(f.real, op, argument);
}

int ioShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    CVZCodecFile& f = codecOf(file);
    if (f.real->pMethods->iVersion < 2 || !f.real->pMethods->xShmMap)
        return SQLITE_IOERR_SHMMAP;
    return f.real->pMethods->xShmMap(f.real, region, size, extend, out);
}

int ioShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    CVZCodecFile& f = codecOf(file);
    if (f.real->pMethods->iVersion < 2 || !f.real->pMethods->xShmLock)
        return SQLITE_IOERR_SHMLOCK;
    return f.real->pMethods->xShmLock(f.real, offset, n, flags);
}

void ioShmBarrier(sqlite3_file* file)
{
    CVZCodecFile& f = codecOf(file);
    if (f.real->pMethods->iVersion >= 2 && f.real->pMethods->xShmBarrier)
        f.real->pMethods->xShmBarrier(f.real);
}

int ioShmUnmap(sqlite3_file* file, int deleteFlag)
{
    CVZCodecFile& f = codecOf(file);
    if (f.real->pMethods->iVersion < 2 || !f.real->pMethods->xShmUnmap)
        return SQLITE_OK;
    return f.real->pMethods->xShmUnmap(f.real, deleteFlag);
}

// Mapped pages would bypass decryption: encrypted files answer "not mapped"
// and the engine reads them.
int ioFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
{
    CVZCodecFile& f = codecOf(file);
    *out = nullptr;
    const bool encrypted = f.kind == EVZFileKind::temp || f.kind == EVZFileKind::journal ||
                           (f.kind == EVZFileKind::database && f.block.active());
    if (encrypted || f.real->pMethods->iVersion < 3 || !f.real->pMethods->xFetch)
        return SQLITE_OK;
    return f.real->pMethods->xFetch(f.real, offset, amount, out);
}

int ioUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    CVZCodecFile& f = codecOf(file);
    if (f.real->pMethods->iVersion < 3 || !f.real->pMethods->xUnfetch)
        return SQLITE_OK;
    return f.real->pMethods->xUnfetch(f.real, offset, page);
}

const sqlite3_io_methods kPlainMethods = {3,
                                          ioClose,
                                          ioRead,
                                          ioWrite,
                                          ioTruncate,
                                          ioSync,
                                          ioFileSize,
                                          ioLock,
                                          ioUnlock,
                                          ioCheckReservedLock,
                                          ioFileControl,
                                          ioSectorSize,
                                          ioDeviceCharacteristics,
                                          ioShmMap,
                                          ioShmLock,
                                          ioShmBarrier,
                                          ioShmUnmap,
                                          ioFetch,
                                          ioUnfetch};

const sqlite3_io_methods kKeyedMethods = {3,
                                          ioClose,
                                          ioRead,
                                          ioWrite,
                                          ioTruncate,
                                          ioSync,
                                          ioFileSize,
                                          ioLock,
                                          ioUnlock,
                                          ioCheckReservedLock,
                                          ioFileControl,
                                          ioSectorSize,
                                          ioDeviceCharacteristics,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          ioFetch,
                                          ioUnfetch};

// ---- ATTACH and VACUUM INTO keying
//
// The engine's ATTACH evaluates its KEY clause and drops it. The codec reads
// the clause from the statement when it starts (trace callback) and keys the
// database file that the statement opens next on this thread.

struct SVZPendingAttach
{
    sqlite3_stmt* statement = nullptr;
    bool active = false;
    bool refuse = false;
    KeyRef key;
};
thread_local SVZPendingAttach t_pending;

KeyRef schemaReadKey(sqlite3* db, const char* schema)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK)
        return nullptr;
    const CVZCodecFile* codec = databaseOf(file);
    return codec ? codec->block.readKey : nullptr;
}

// The engine hands ATTACH's key text over in the database's text encoding.
std::string utf8ToUtf16(const std::string& text, bool bigEndian)
{
    std::string out;
    auto put = [&out, bigEndian](uint32_t unit) {
        const char hi = static_cast<char>(unit >> 8);
        const char lo = static_cast<char>(unit & 0xff);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        uint32_t c = p[i++];
        size_t extra = 0;
        if (c >= 0xc0 && c < 0xe0) {
            c &= 0x1f;
            extra = 1;
        } else if (c >= 0xe0 && c < 0xf0) {
            c &= 0x0f;
            extra = 2;
        } else if (c >= 0xf0 && c < 0xf8) {
            c &= 0x07;
            extra = 3;
        } else if (c >= 0x80) {
            c = 0xfffd;
        }
        for (size_t k = 0; k < extra; ++k) {
            if (i >= n || (p[i] & 0xc0) != 0x80) {
                c = 0xfffd;
                break;
            }
            c = (c << 6) | (p[i] & 0x3f);
            ++i;
        }
        if (c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            c = 0xfffd;
        if (c >= 0x10000) {
            c -= 0x10000;
            put(0xd800 | (c >> 10));
            put(0xdc00 | (c & 0x3ff));
        } else {
            put(c);
        }
    }
    return out;
}

// Text encoding of the main database, from its header (UTF-8 for an empty file).
std::string inDatabaseEncoding(sqlite3* db, const std::string& utf8)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return utf8;
    uint8_t field[4];
    if (file->pMethods->xRead(file, field, sizeof(field), 56) != SQLITE_OK)
        return utf8;
    switch (getBE32(field)) {
    case 2:
        return utf8ToUtf16(utf8, false);
    case 3:
        return utf8ToUtf16(utf8, true);
    default:
        return utf8;
    }
}

bool opensDatabase(const char* sql);

int onTrace(unsigned type, void*, void* p, void* x)
{
    if (type == SQLITE_TRACE_PROFILE) {
        if (t_pending.statement == p)
            t_pending = SVZPendingAttach();
        return 0;
    }
    if (type != SQLITE_TRACE_STMT)
        return 0;
    t_pending = SVZPendingAttach(); // a new statement: whatever was pending is over
    if (!opensDatabase(static_cast<const char*>(x)))
        return 0;
    auto* statement = static_cast<sqlite3_stmt*>(p);
    char* expanded = sqlite3_expanded_sql(statement);
    SVZAttachKey request = parseAttachKey(expanded ? expanded : static_cast<const char*>(x));
    if (expanded) {
        OPENSSL_cleanse(expanded, std::strlen(expanded));
        sqlite3_free(expanded);
    }
    if (request.kind == SVZAttachKey::none)
        return 0;

    sqlite3* db = sqlite3_db_handle(statement);
    SVZPendingAttach pending;
    pending.statement = statement;
    pending.active = true;
    switch (request.kind) {
    case SVZAttachKey::inherit: {
        // Without a KEY clause the engine asks for the main database's key;
        // none is handed out, and the file takes the main database's own key.
        void* given = nullptr;
        int givenLength = 0;
        if (request.value == "main")
            sqlite3CodecGetKey(db, 0, &given, &givenLength);
        pending.key = given && givenLength > 0 ? codecDeriveKey(given, static_cast<size_t>(givenLength))
                                               : schemaReadKey(db, request.value.c_str());
        break;
    }
    case SVZAttachKey::text:
    case SVZAttachKey::blob: {
        std::string bytes =
            request.kind == SVZAttachKey::text ? inDatabaseEncoding(db, request.value) : request.value;
        if (bytes.empty()) {
            pending.key = schemaReadKey(db, "main");
        } else {
            pending.key = codecDeriveKey(bytes.data(), bytes.size());
            pending.refuse = !pending.key;
        }
        OPENSSL_cleanse(&bytes[0], bytes.size());
        break;
    }
    default:
        pending.refuse = true;
        break;
    }
    OPENSSL_cleanse(&request.value[0], request.value.size());
    t_pending = std::move(pending);
    return 0;
}

int registerTrace(sqlite3* db, char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, onTrace, nullptr);
    return SQLITE_OK;
}

// ---- the file system

EVZFileKind kindOf(const char* name, int flags)
{
    const int tempFlags =
        SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_TRANSIENT_DB;
    if (!name || (flags & tempFlags) || (flags & SQLITE_OPEN_DELETEONCLOSE))
        return EVZFileKind::temp;
    if (flags & SQLITE_OPEN_MAIN_DB)
        return EVZFileKind::database;
    if (flags & SQLITE_OPEN_MAIN_JOURNAL)
        return EVZFileKind::journal;
    return EVZFileKind::other;
}

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* shell = reinterpret_cast<SVZFileShell*>(file);
    shell->base.pMethods = nullptr;
    shell->codec = nullptr;
    sqlite3_file* real = realFileOf(file);
    real->pMethods = nullptr;

    const EVZFileKind kind = kindOf(name, flags);
    auto codec = std::make_unique<CVZCodecFile>(kind, real);
    if (kind == EVZFileKind::journal || (flags & SQLITE_OPEN_WAL)) {
        codec->database = databaseOf(sqlite3_database_file_object(name));
        if ((flags & SQLITE_OPEN_WAL) && codec->database && codec->database->block.active())
            return SQLITE_CANTOPEN;
    }
    if (kind == EVZFileKind::database && t_pending.active) {
        SVZPendingAttach pending = std::move(t_pending);
        t_pending = SVZPendingAttach();
        if (pending.refuse)
            return SQLITE_CANTOPEN;
        codec->block.readKey = pending.key;
        codec->block.writeKey = pending.key;
    }
    if (kind == EVZFileKind::temp) {
        codec->tempKey = CVZPageKey::random();
        if (!codec->tempKey)
            return SQLITE_CANTOPEN;
    }

    const int rc = g_base->xOpen(g_base, name, real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (real->pMethods)
            real->pMethods->xClose(real);
        return rc;
    }
    shell->base.pMethods = codec->block.active() ? &kKeyedMethods : &kPlainMethods;
    shell->codec = codec.release();
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    return g_base->xDelete(g_base, name, syncDir);
}

int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return g_base->xAccess(g_base, name, flags, out);
}

int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_base->xFullPathname(g_base, name, size, out);
}

void* vfsDlOpen(sqlite3_vfs*, const char* name)
{
    return g_base->xDlOpen(g_base, name);
}

void vfsDlError(sqlite3_vfs*, int size, char* out)
{
    g_base->xDlError(g_base, size, out);
}

void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return g_base->xDlSym(g_base, handle, symbol);
}

void vfsDlClose(sqlite3_vfs*, void* handle)
{
    g_base->xDlClose(g_base, handle);
}

int vfsRandomness(sqlite3_vfs*, int size, char* out)
{
    return g_base->xRandomness(g_base, size, out);
}

int vfsSleep(sqlite3_vfs*, int microseconds)
{
    return g_base->xSleep(g_base, microseconds);
}

int vfsCurrentTime(sqlite3_vfs*, double* out)
{
    return g_base->xCurrentTime(g_base, out);
}

int vfsGetLastError(sqlite3_vfs*, int size, char* out)
{
    return g_base->xGetLastError ? g_base->xGetLastError(g_base, size, out) : 0;
}

int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return g_base->xCurrentTimeInt64(g_base, out);
}

int vfsSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call)
{
    return g_base->xSetSystemCall(g_base, name, call);
}

sqlite3_syscall_ptr vfsGetSystemCall(sqlite3_vfs*, const char* name)
{
    return g_base->xGetSystemCall(g_base, name);
}

const char* vfsNextSystemCall(sqlite3_vfs*, const char* name)
{
    return g_base->xNextSystemCall(g_base, name);
}

bool install()
{
    if (sqlite3_initialize() != SQLITE_OK)
        return false;
    g_base = sqlite3_vfs_find(nullptr);
    if (!g_base || g_base->iVersion < 2)
        return false;
    g_vfs = sqlite3_vfs();
    g_vfs.iVersion = std::min(g_base->iVersion, 3);
    g_vfs.szOsFile = static_cast<int>(kRealOffset) + g_base->szOsFile;
    g_vfs.mxPathname = g_base->mxPathname;
    g_vfs.zName = kVfsName;
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    g_vfs.xDlOpen = vfsDlOpen;
    g_vfs.xDlError = vfsDlError;
    g_vfs.xDlSym = vfsDlSym;
    g_vfs.xDlClose = vfsDlClose;
    g_vfs.xRandomness = vfsRandomness;
    g_vfs.xSleep = vfsSleep;
    g_vfs.xCurrentTime = vfsCurrentTime;
    g_vfs.xGetLastError = vfsGetLastError;
    g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    if (g_vfs.iVersion >= 3) {
        g_vfs.xSetSystemCall = vfsSetSystemCall;
        g_vfs.xGetSystemCall = vfsGetSystemCall;
        g_vfs.xNextSystemCall = vfsNextSystemCall;
    }
    if (sqlite3_vfs_register(&g_vfs, 1) != SQLITE_OK)
        return false;
    // Every connection opened from now on reports its statements to the codec.
    return sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(registerTrace)) == SQLITE_OK;
}

// The engine's error text for a failure that happens outside the engine.
void raiseError(sqlite3_context* context, int, sqlite3_value**)
{
    sqlite3_result_error(context, static_cast<const char*>(sqlite3_user_data(context)), -1);
}

void setConnectionError(sqlite3* db, const char* message)
{
    if (sqlite3_create_function(db, "vzcodec_error", 0, SQLITE_UTF8, const_cast<char*>(message), raiseError,
                                nullptr, nullptr) != SQLITE_OK)
        return;
    sqlite3_exec(db, "SELECT vzcodec_error()", nullptr, nullptr, nullptr);
    sqlite3_create_function(db, "vzcodec_error", 0, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr);
}

// ---- re-keying

int queryInt(sqlite3* db, const char* sql, int fallback)
{
    sqlite3_stmt* statement = nullptr;
    int value = fallback;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

std::string queryText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        if (const unsigned char* text = sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char*>(text);
    }
    sqlite3_finalize(statement);
    return value;
}

std::string fileUri(const char* path)
{
    static const char hexDigits[] = "0123456789abcdef";
    std::string uri = "file://";
    for (const char* p = path; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
            uri += '%';
            uri += hexDigits[c >> 4];
            uri += hexDigits[c & 0x0f];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri;
}

// A second, lock-free reader of the same file under the old key. The copy
// into the main connection holds the exclusive lock before this reader reads
// anything, and writes the file only at commit, after the last read.
int openSnapshotReader(sqlite3* db, const KeyRef& readKey, sqlite3** reader)
{
    const char* path = sqlite3_db_filename(db, "main");
    if (!path || !*path)
        return SQLITE_ERROR;
    const std::string uri = fileUri(path) + "?nolock=1";
    const int rc = sqlite3_open_v2(uri.c_str(), reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, kVfsName);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(*reader, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !databaseOf(file))
        return SQLITE_ERROR;
    setKeys(file, readKey, readKey);
    return SQLITE_OK;
}

// Rewrites every page in one transaction: each page is journaled under the
// read key and written under the write key. The copy skips the lock-byte page.
int rewriteAllPages(sqlite3* db, const KeyRef& readKey)
{
    sqlite3* reader = nullptr;
    int rc = openSnapshotReader(db, readKey, &reader);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(db, "main", reader, "main");
        if (!backup) {
            rc = sqlite3_errcode(db);
        } else {
            rc = sqlite3_backup_step(backup, 0); // locks the file before the first page is read
            if (rc == SQLITE_OK)
                rc = sqlite3_backup_step(backup, -1);
            const int finished = sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE)
                rc = finished;
        }
    }
    sqlite3_close(reader);
    return rc == SQLITE_OK || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int rekey(sqlite3* db, const void* passphrase, int length)
{
    installCodecVfs();
    if (!db)
        return SQLITE_MISUSE;
    KeyRef newKey;
    if (passphrase && length > 0) {
        if (!codecInitProvider()) {
            setConnectionError(db, kProviderError);
            return SQLITE_ERROR;
        }
        newKey =
            codecDeriveKey(passphrase, static_cast<size_t>(length)); // a failed derivation counts as empty
    }
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK)
        return SQLITE_ERROR;
    if (!file || !file->pMethods)
        return SQLITE_OK; // in memory: nothing reaches a disk
    if (!isOurs(file)) {
        setConnectionError(db, kForeignFileError);
        return SQLITE_ERROR;
    }
    CVZCodecFile& codec = codecOf(file);
    if (codec.kind != EVZFileKind::database)
        return SQLITE_OK;
    if (!codec.block.active() && !newKey)
        return SQLITE_OK;

    // Reading the schema first plays back a hot journal under the old key and
    // refuses a wrong one before anything is written.
    int rc = sqlite3_exec(db, "SELECT count(*) FROM main.sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    if (sqlite3_stricmp(queryText(db, "PRAGMA main.journal_mode").c_str(), "wal") == 0) {
        setConnectionError(db, kWalError);
        return SQLITE_ERROR;
    }
    // Without spilling, a failed copy never reaches the file under the new
    // key: it is discarded, or played back later under the old key.
    const bool spill = queryInt(db, "PRAGMA cache_spill", 1) != 0;
    sqlite3_exec(db, "PRAGMA cache_spill=OFF", nullptr, nullptr, nullptr);

    const KeyRef oldKey = codec.block.readKey;
    setKeys(file, oldKey, newKey);
    rc = rewriteAllPages(db, oldKey);
    if (rc == SQLITE_OK)
        setKeys(file, newKey, newKey);
    else
        setKeys(file, oldKey, oldKey);

    if (spill)
        sqlite3_exec(db, "PRAGMA cache_spill=ON", nullptr, nullptr, nullptr);
    return rc;
}

// ---- statement scanning for ATTACH ... KEY

struct SVZToken
{
    enum EType
    {
        end,
        word,
        string,
        quoted, // quoted identifier
        blob,
        badBlob,
        number,
        variable,
        punct
    };
    EType type = end;
    std::string value;
};

bool isIdChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c >= 0x80;
}

bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool equalsWord(const std::string& a, const char* b)
{
    return sqlite3_stricmp(a.c_str(), b) == 0;
}

class CVZSqlScanner
{
public:
    explicit CVZSqlScanner(const char* sql) : m_p(sql) {}

    SVZToken next()
    {
        skipBlanks();
        SVZToken token;
        const auto c = static_cast<unsigned char>(*m_p);
        if (!c)
            return token;
        if (c == '\'') {
            token.type = SVZToken::string;
            token.value = quotedText('\'');
        } else if (c == '"' || c == '`') {
            token.type = SVZToken::quoted;
            token.value = quotedText(static_cast<char>(c));
        } else if (c == '[') {
            token.type = SVZToken::quoted;
            ++m_p;
            while (*m_p && *m_p != ']')
                token.value += *m_p++;
            if (*m_p)
                ++m_p;
        } else if ((c == 'x' || c == 'X') && m_p[1] == '\'') {
            ++m_p;
            const std::string hex = quotedText('\'');
            token.type = hex.size() % 2 ? SVZToken::badBlob : SVZToken::blob;
            for (size_t i = 0; token.type == SVZToken::blob && i < hex.size(); i += 2) {
                const int hi = hexDigitValue(static_cast<unsigned char>(hex[i]));
                const int lo = hexDigitValue(static_cast<unsigned char>(hex[i + 1]));
                if (hi < 0 || lo < 0)
                    token.type = SVZToken::badBlob;
                else
                    token.value += static_cast<char>((hi << 4) | lo);
            }
        } else if ((c >= '0' && c <= '9') || (c == '.' && m_p[1] >= '0' && m_p[1] <= '9')) {
            token.type = SVZToken::number;
            while (isIdChar(static_cast<unsigned char>(*m_p)) || *m_p == '.' ||
                   ((*m_p == '+' || *m_p == '-') && (m_p[-1] == 'e' || m_p[-1] == 'E')))
                token.value += *m_p++;
        } else if (c == '?' || c == ':' || c == '@' || c == '#' || c == '$') {
            token.type = SVZToken::variable;
            token.value += *m_p++;
            while (isIdChar(static_cast<unsigned char>(*m_p)))
                token.value += *m_p++;
        } else if (isIdChar(c)) {
            token.type = SVZToken::word;
            while (isIdChar(static_cast<unsigned char>(*m_p)))
                token.value += *m_p++;
        } else {
            token.type = SVZToken::punct;
            token.value = *m_p++;
        }
        return token;
    }

private:
    void skipBlanks()
    {
        for (;;) {
            while (isSpace(static_cast<unsigned char>(*m_p)))
                ++m_p;
            if (m_p[0] == '-' && m_p[1] == '-') {
                while (*m_p && *m_p != '\n')
                    ++m_p;
            } else if (m_p[0] == '/' && m_p[1] == '*') {
                m_p += 2;
                while (*m_p && !(m_p[0] == '*' && m_p[1] == '/'))
                    ++m_p;
                if (*m_p)
                    m_p += 2;
            } else {
                return;
            }
        }
    }

    // Text between quote characters, a doubled quote standing for one.
    std::string quotedText(char quote)
    {
        std::string text;
        ++m_p;
        while (*m_p) {
            if (*m_p == quote) {
                if (m_p[1] != quote) {
                    ++m_p;
                    break;
                }
                ++m_p;
            }
            text += *m_p++;
        }
        return text;
    }

    const char* m_p;
};

bool opensDatabase(const char* sql)
{
    if (!sql)
        return false;
    SVZToken first = CVZSqlScanner(sql).next();
    return first.type == SVZToken::word &&
           (equalsWord(first.value, "ATTACH") || equalsWord(first.value, "VACUUM"));
}

std::mutex& localKeyMutex()
{
    static std::mutex m;
    return m;
}

std::string& localKeyStorage()
{
    static std::string key = "7h5k9m2p";
    return key;
}

} // namespace

bool installCodecVfs()
{
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] { installed = install(); });
    return installed;
}

const char* codecVfsName()
{
    return kVfsName;
}

int codecAttach(sqlite3* db, int index, const void* passphrase, int length)
{
    installCodecVfs();
    if (!db)
        return SQLITE_MISUSE;
    const char* schema = sqlite3_db_name(db, index);
    if (!schema)
        return SQLITE_ERROR;
    KeyRef key;
    if (passphrase && length > 0) {
        if (!codecInitProvider()) {
            setConnectionError(db, kProviderError);
            return SQLITE_ERROR;
        }
        key = codecDeriveKey(passphrase, static_cast<size_t>(length));
        if (!key)
            return SQLITE_ERROR;
    } else {
        if (index == 0)
            return SQLITE_OK; // the main database stays plain
        key = schemaReadKey(db, "main");
        if (!key)
            return SQLITE_OK; // so does an attached one of a plain main database
    }
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK)
        return SQLITE_ERROR;
    if (!file || !file->pMethods)
        return SQLITE_OK; // in memory, or a temporary file not made yet (those have keys of their own)
    if (!isOurs(file)) {
        setConnectionError(db, kForeignFileError);
        return SQLITE_ERROR;
    }
    if (codecOf(file).kind == EVZFileKind::database)
        setKeys(file, key, key);
    return SQLITE_OK;
}

int openKeyedDatabase(const std::string& utf8Path, const std::string& passphrase, sqlite3** db, int flags)
{
    *db = nullptr;
    if (!installCodecVfs())
        return SQLITE_ERROR;
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(utf8Path.c_str(), &handle, flags, kVfsName);
    if (rc == SQLITE_OK)
        rc = sqlite3_key(handle, passphrase.data(), static_cast<int>(passphrase.size()));
    if (rc != SQLITE_OK) {
        sqlite3_close(handle);
        return rc;
    }
    *db = handle;
    return SQLITE_OK;
}

std::string localDatabaseKey()
{
    std::lock_guard<std::mutex> lock(localKeyMutex());
    return localKeyStorage();
}

void setLocalDatabaseKey(std::string key)
{
    std::lock_guard<std::mutex> lock(localKeyMutex());
    localKeyStorage() = std::move(key);
}

SVZAttachKey parseAttachKey(const char* sql)
{
    SVZAttachKey result;
    if (!sql)
        return result;
    std::vector<SVZToken> tokens;
    CVZSqlScanner scanner(sql);
    for (SVZToken t = scanner.next(); t.type != SVZToken::end; t = scanner.next()) {
        if (t.type == SVZToken::punct && t.value == ";")
            break;
        tokens.push_back(std::move(t));
    }
    const size_t n = tokens.size();
    if (!n || tokens[0].type != SVZToken::word)
        return result;

    if (equalsWord(tokens[0].value, "VACUUM")) {
        size_t i = 1;
        std::string schema = "main";
        if (i < n && ((tokens[i].type == SVZToken::word && !equalsWord(tokens[i].value, "INTO")) ||
                      tokens[i].type == SVZToken::quoted || tokens[i].type == SVZToken::string))
            schema = tokens[i++].value;
        if (i < n && tokens[i].type == SVZToken::word && equalsWord(tokens[i].value, "INTO")) {
            result.kind = SVZAttachKey::inherit;
            result.value = schema;
        }
        return result;
    }
    if (!equalsWord(tokens[0].value, "ATTACH"))
        return result;

    size_t i = 1;
    if (i < n && tokens[i].type == SVZToken::word && equalsWord(tokens[i].value, "DATABASE"))
        ++i;
    // "ATTACH file AS name [KEY key]": AS after the file expression, KEY
    // after the name, both outside parentheses.
    auto findWord = [&tokens, n](size_t start, const char* word) -> size_t {
        int depth = 0;
        for (size_t k = start; k < n; ++k) {
            const SVZToken& t = tokens[k];
            if (t.type == SVZToken::punct && t.value == "(")
                ++depth;
            else if (t.type == SVZToken::punct && t.value == ")")
                --depth;
            else if (k > start && depth == 0 && t.type == SVZToken::word && equalsWord(t.value, word))
                return k;
        }
        return 0;
    };
    const size_t as = findWord(i, "AS");
    if (!as)
        return result;
    const size_t key = findWord(as + 1, "KEY");
    result.kind = SVZAttachKey::inherit;
    result.value = "main";
    if (!key)
        return result;
    if (key + 2 != n) {
        result.kind = SVZAttachKey::invalid; // an expression the engine would have to evaluate
        return result;
    }
    const SVZToken& value = tokens[key + 1];
    switch (value.type) {
    case SVZToken::string:
    case SVZToken::quoted:
        result.kind = SVZAttachKey::text;
        result.value = value.value;
        break;
    case SVZToken::word:
        // A bare word is taken as text, as the engine does; NULL is no key.
        if (!equalsWord(value.value, "NULL")) {
            result.kind = SVZAttachKey::text;
            result.value = value.value;
        }
        break;
    case SVZToken::blob:
        result.kind = SVZAttachKey::blob;
        result.value = value.value;
        break;
    default:
        result.kind = SVZAttachKey::invalid; // numbers are no key
        break;
    }
    return result;
}

} // namespace vzcodec

namespace {
// Installed before main by every program that links the key calls, so that
// sqlite3_open16 followed by sqlite3_key works as callers expect.
[[maybe_unused]] const bool g_codecInstalled = vzcodec::installCodecVfs();
} // namespace

extern "C" {

int sqlite3_key(sqlite3* db, const void* passphrase, int length)
{
    return vzcodec::codecAttach(db, 0, passphrase, length);
}

int sqlite3_key_interop(sqlite3* db, const void* passphrase, int length)
{
    return sqlite3_key(db, passphrase, length);
}

int sqlite3_rekey_interop(sqlite3* db, const void* passphrase, int length)
{
    return vzcodec::rekey(db, passphrase, length);
}

int sqlite3_rekey(sqlite3* db, const void* passphrase, int length)
{
    return sqlite3_rekey_interop(db, passphrase, length);
}

void sqlite3CodecGetKey(sqlite3*, int, void** key, int* length)
{
    if (key)
        *key = nullptr;
    if (length)
        *length = 0;
}

} // extern "C"
