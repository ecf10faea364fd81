#pragma once
// Page encryption of SQLite databases (format in VZPageCipher.h), built as a
// file system of our own over the engine's default one.
//
// Installing it (done once, before main, by any program that links these key
// calls) makes it SQLite's default file system, so that a database opened
// with sqlite3_open16 and then given sqlite3_key is read and written through
// the codec. Files without a key pass through unchanged. Page images in the
// rollback journal are encrypted under the read key; temporary files (the
// VACUUM copy, statement journals, sorter spills) under a key of their own
// made for each file. WAL is refused for keyed files: the format predates it.
//
// The codec uses each connection's trace callback (sqlite3_trace_v2) to see
// ATTACH ... KEY and VACUUM INTO statements; a connection that installs its
// own trace callback loses the keying of the files it attaches.

#include <sqlite3.h>

#include <string>

extern "C" {
// Keys the main database: every page read is decrypted, every page written
// encrypted. An empty passphrase leaves the database plain and answers
// SQLITE_OK. Call it right after opening, before any statement. A wrong
// passphrase is found by the engine at the first read ("file is not a database").
int sqlite3_key(sqlite3* db, const void* passphrase, int length);
int sqlite3_key_interop(sqlite3* db, const void* passphrase, int length);
// Re-encrypts the main database under a new passphrase in one transaction:
// plain to keyed, keyed to another key, or keyed to plain (empty passphrase).
// On failure the file stays under its old key and the engine's code is returned.
int sqlite3_rekey(sqlite3* db, const void* passphrase, int length);
int sqlite3_rekey_interop(sqlite3* db, const void* passphrase, int length);
// Never hands a key out: both outputs become null and 0.
void sqlite3CodecGetKey(sqlite3* db, int index, void** key, int* length);
}

namespace vzcodec {

// Registers the codec file system as the default one; idempotent and thread-safe.
bool installCodecVfs();
const char* codecVfsName();

// Opens (flags as for sqlite3_open_v2) a database file through the codec and
// keys it with the passphrase. On failure *db is null and the result is the
// engine's code.
int openKeyedDatabase(const std::string& utf8Path, const std::string& passphrase, sqlite3** db,
                      int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);

// Keys the database with that index (0 = main, others attached). An empty
// passphrase leaves the main database plain and gives an attached one the
// main database's key.
int codecAttach(sqlite3* db, int index, const void* passphrase, int length);

// The passphrase of the local databases is a setting ("7h5k9m2p" until the
// configuration sets it); it is never logged.
std::string localDatabaseKey();
void setLocalDatabaseKey(std::string key);

// What an ATTACH or VACUUM INTO statement asks of the codec for the file it opens.
struct SVZAttachKey
{
    enum EKind
    {
        none,    // the statement opens no database file
        inherit, // no KEY clause, KEY NULL, or VACUUM INTO: the key of `value`'s schema ("main" for ATTACH)
        text,    // KEY with a text (UTF-8 in `value`)
        blob,    // KEY with a blob (bytes in `value`)
        invalid  // a number or an expression the codec cannot take: the open is refused
    };
    EKind kind = none;
    std::string value;
};
SVZAttachKey parseAttachKey(const char* sql);

} // namespace vzcodec
