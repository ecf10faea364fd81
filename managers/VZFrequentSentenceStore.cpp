#include "VZFrequentSentenceStore.h"

#include "VZXmlText.h"

#include <tinyxml.h>

#include <cstdlib>

namespace {

constexpr const char* kGroupTable = "FrequentSentenceCategory";
constexpr const char* kPhraseTable = "FrequentSentenceRecord";
constexpr const char* kCreateGroups = "create table FrequentSentenceCategory( id INTEGER PRIMARY KEY "
                                      "AUTOINCREMENT, name nvarchar(120) NOT NULL)";
constexpr const char* kInsertDefaultGroup = "insert into FrequentSentenceCategory( id,name ) values(1,?)";
constexpr const char* kCreatePhrases =
    "create table FrequentSentenceRecord(id INTEGER PRIMARY KEY AUTOINCREMENT,category INTEGER NOT NULL "
    "DEFAULT 1, 'title' nvarchar(250) NOT NULL DEFAULT \"\",content text)";
constexpr const char* kAlterPhrases =
    "ALTER TABLE FrequentSentenceRecord ADD COLUMN 'category' INTEGER NOT NULL DEFAULT 1;ALTER TABLE "
    "FrequentSentenceRecord ADD COLUMN 'title' nvarchar(250) NOT NULL DEFAULT \"\"";

// One bound value of a statement: a number or a text.
struct SVZValue
{
    bool isText;
    int number;
    const std::string* text;
};
SVZValue num(int value)
{
    return {false, value, nullptr};
}
SVZValue txt(const std::string& value)
{
    return {true, 0, &value};
}

// Runs one statement with its values bound; the SQLite result code
// (SQLITE_OK when it completed).
int runBound(sqlite3* database, const char* sql, std::initializer_list<SVZValue> values)
{
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(database, sql, -1, &statement, nullptr);
    if (result == SQLITE_OK) {
        int index = 1;
        for (const SVZValue& v : values) {
            if (v.isText) {
                sqlite3_bind_text(statement, index++, v.text->c_str(), int(v.text->size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int(statement, index++, v.number);
            }
        }
        result = sqlite3_step(statement);
        result = result == SQLITE_DONE ? SQLITE_OK : result;
    }
    sqlite3_finalize(statement);
    return result;
}

// Reads every row `sql` selects: `column` sees each column of a row by name,
// `rowDone` follows the row's last column. SQLITE_DONE when all were read.
int readRows(sqlite3* database, const char* sql,
             const std::function<void(sqlite3_stmt*, const std::string&, int)>& column,
             const std::function<void()>& rowDone)
{
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(database, sql, -1, &statement, nullptr);
    while (result == SQLITE_OK || result == SQLITE_ROW) {
        result = sqlite3_step(statement);
        if (result != SQLITE_ROW) {
            break;
        }
        for (int index = 0; index < sqlite3_column_count(statement); ++index) {
            column(statement, sqlite3_column_name(statement, index), index);
        }
        rowDone();
    }
    sqlite3_finalize(statement);
    return result;
}

std::string errorText(sqlite3* database)
{
    const char* message = sqlite3_errmsg(database);
    return message ? message : "";
}

// A column as text: a NULL reads as empty.
std::string columnText(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              size_t(sqlite3_column_bytes(statement, column)))
                : std::string();
}

void addTextChild(TiXmlElement& parent, const char* name, const std::string& text)
{
    TiXmlElement child(name);
    child.InsertEndChild(TiXmlText(text));
    parent.InsertEndChild(child);
}

std::string printed(TiXmlDocument& document)
{
    vzxml::prepareForPrinter(document);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.Str();
}

} // namespace

bool CVZFrequentSentenceStore::tableExists(sqlite3* database, const char* name)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, "select count(*) from sqlite_master where type='table' and name=?", -1,
                           &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
    const bool exists = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) > 0;
    sqlite3_finalize(statement);
    return exists;
}

void CVZFrequentSentenceStore::log(const std::string& text, int code)
{
    if (m_module) {
        m_module->writeLog(code, text);
    }
}

bool CVZFrequentSentenceStore::prepareTables()
{
    if (!m_module || !m_database) {
        return false;
    }
    if (tableExists(m_database, kGroupTable)) {
        return true;
    }
    if (sqlite3_exec(m_database, "begin transaction", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    const auto failWith = [this](const std::string& text, int code) {
        log(text, code);
        sqlite3_exec(m_database, "rollback transaction", nullptr, nullptr, nullptr);
        return false;
    };
    int result = sqlite3_exec(m_database, kCreateGroups, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        return failWith("create FrequentSentenceCategory table false! Error Msg:" + errorText(m_database),
                        result);
    }
    const std::string defaultName = kDefaultGroupName;
    result = runBound(m_database, kInsertDefaultGroup, {txt(defaultName)});
    if (result != SQLITE_OK) {
        return failWith("insert into FrequentSentenceCategory default group ", result);
    }
    if (tableExists(m_database, kPhraseTable)) {
        result = sqlite3_exec(m_database, kAlterPhrases, nullptr, nullptr, nullptr);
        if (result != SQLITE_OK) {
            return failWith("ALTER FrequentSentenceCategory Fail ", result);
        }
    }
    if (sqlite3_exec(m_database, "commit transaction", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(m_database, "rollback transaction", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

void CVZFrequentSentenceStore::readGroups()
{
    CVZFrequentSentenceGroup group;
    const int result = readRows(
        m_database, "select * from FrequentSentenceCategory",
        [&group](sqlite3_stmt* statement, const std::string& name, int column) {
            if (name == "id") {
                group.setId(sqlite3_column_int(statement, column));
            } else if (name == "name") {
                group.setName(columnText(statement, column));
            }
        },
        [this, &group] {
            m_groups[group.id()] = TVZFrequentSentenceGroupRefer(group);
            group = CVZFrequentSentenceGroup();
        });
    if (result != SQLITE_DONE) {
        log("check FrequentSentenceCategory table false! Error Msg:" + errorText(m_database), result);
    }
}

void CVZFrequentSentenceStore::readPhrases()
{
    // Read afresh each time: a second upload decision in one session must
    // not see every sentence twice.
    m_phrases.clear();
    if (!tableExists(m_database, kPhraseTable)) {
        const int created = sqlite3_exec(m_database, kCreatePhrases, nullptr, nullptr, nullptr);
        if (created != SQLITE_OK) {
            log("create FrequentSentenceRecord table false! Error Msg:" + errorText(m_database), created);
        }
        return;
    }
    const auto fresh = [] {
        CVZFrequentSentence phrase;
        phrase.setPersonal(1);
        return phrase;
    };
    CVZFrequentSentence phrase = fresh();
    const int result = readRows(
        m_database, "select * from FrequentSentenceRecord",
        [&phrase](sqlite3_stmt* statement, const std::string& name, int column) {
            if (name == "id") {
                phrase.setId(sqlite3_column_int(statement, column));
            } else if (name == "category") {
                phrase.setGroupId(sqlite3_column_int(statement, column));
            } else if (name == "content") {
                // A NULL column is an empty text, never the word "NULL".
                phrase.setContent(columnText(statement, column));
            } else if (name == "title") {
                phrase.setTitle(columnText(statement, column));
            }
        },
        [this, &phrase, &fresh] {
            m_phrases[phrase.groupId()].push_back(TVZFrequentSentenceRefer(phrase));
            phrase = fresh();
        });
    if (result != SQLITE_DONE) {
        log("check FrequentSentenceRecord table false! Error Msg:" + errorText(m_database), result);
    }
}

bool CVZFrequentSentenceStore::load()
{
    if (!prepareTables()) {
        return false;
    }
    readGroups();
    readPhrases();
    return true;
}

CVZFrequentSentenceGroup CVZFrequentSentenceStore::group(int localGroupId) const
{
    const auto it = m_groups.find(localGroupId);
    return it != m_groups.end() ? *it->second : CVZFrequentSentenceGroup();
}

std::list<TVZFrequentSentenceRefer> CVZFrequentSentenceStore::phrasesOf(int localGroupId) const
{
    const auto it = m_phrases.find(localGroupId);
    return it != m_phrases.end() ? it->second : std::list<TVZFrequentSentenceRefer>();
}

CVZFrequentSentence CVZFrequentSentenceStore::phrase(int localPhraseId) const
{
    for (const auto& entry : m_phrases) {
        for (const TVZFrequentSentenceRefer& p : entry.second) {
            if (p->id() == localPhraseId) {
                return *p;
            }
        }
    }
    return CVZFrequentSentence();
}

std::string CVZFrequentSentenceStore::buildGroupUploadXml() const
{
    if (m_groups.empty()) {
        return std::string();
    }
    TiXmlElement list("phraseGroup");
    for (const auto& entry : m_groups) {
        TiXmlElement item("item");
        addTextChild(item, "name", entry.second->name());
        addTextChild(item, "localGid", std::to_string(entry.first));
        list.InsertEndChild(item);
    }
    TiXmlElement data("data");
    data.InsertEndChild(list);
    TiXmlDocument document;
    document.InsertEndChild(data);
    return printed(document);
}

std::string CVZFrequentSentenceStore::buildPhraseUploadXml(const std::list<SVZSentenceUploadItem>& items)
{
    if (items.empty()) {
        return std::string();
    }
    TiXmlElement list("phrase");
    for (const SVZSentenceUploadItem& i : items) {
        TiXmlElement item("item");
        addTextChild(item, "title", i.title);
        addTextChild(item, "content", i.content);
        addTextChild(item, "localPid", std::to_string(i.localPid));
        addTextChild(item, "serverGroupId", std::to_string(i.serverGroupId));
        list.InsertEndChild(item);
    }
    TiXmlElement data("data");
    data.InsertEndChild(list);
    TiXmlDocument document;
    document.InsertEndChild(data);
    return printed(document);
}

void CVZFrequentSentenceStore::clear()
{
    m_phrases.clear();
    m_database = nullptr;
}

int CVZFrequentSentenceStore::addGroup(const std::string& name)
{
    if (!m_database) {
        return -1;
    }
    const int result =
        runBound(m_database, "insert into FrequentSentenceCategory(name) values(?)", {txt(name)});
    if (result != SQLITE_OK) {
        log("insert FrequentSentenceCategory false! Error Msg:" + errorText(m_database), result);
        return -1;
    }
    CVZFrequentSentenceGroup group;
    group.setId(int(sqlite3_last_insert_rowid(m_database)));
    group.setName(name);
    m_groups[group.id()] = TVZFrequentSentenceGroupRefer(group);
    return group.id();
}

bool CVZFrequentSentenceStore::renameGroup(int id, const std::string& name)
{
    if (!m_database) {
        return false;
    }
    const int result = runBound(m_database, "replace into FrequentSentenceCategory(id, name) values(?, ?)",
                                {num(id), txt(name)});
    if (result != SQLITE_OK) {
        log("replace FrequentSentenceCategory false! Error Msg:" + errorText(m_database), result);
        return false;
    }
    CVZFrequentSentenceGroup group;
    group.setId(id);
    group.setName(name);
    m_groups[id] = TVZFrequentSentenceGroupRefer(group);
    return true;
}

bool CVZFrequentSentenceStore::deleteGroup(int id)
{
    if (!m_database ||
        sqlite3_exec(m_database, "begin transaction", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    int result = runBound(m_database, "delete from FrequentSentenceCategory where id=?", {num(id)});
    if (result == SQLITE_OK) {
        result = runBound(m_database, "delete from FrequentSentenceRecord where category=?", {num(id)});
    }
    if (result == SQLITE_OK) {
        result = sqlite3_exec(m_database, "commit transaction", nullptr, nullptr, nullptr);
    }
    if (result != SQLITE_OK) {
        log("delete FrequentSentenceCategory false! Error Msg:" + errorText(m_database), result);
        sqlite3_exec(m_database, "rollback transaction", nullptr, nullptr, nullptr);
        return false;
    }
    m_groups.erase(id);
    m_phrases.erase(id);
    return true;
}

int CVZFrequentSentenceStore::addPhrase(int groupId, const std::string& title, const std::string& content)
{
    if (!m_database) {
        return -1;
    }
    const int result =
        runBound(m_database, "insert into FrequentSentenceRecord(category,title,content) values(?,?,?)",
                 {num(groupId), txt(title), txt(content)});
    if (result != SQLITE_OK) {
        log("insert FrequentSentenceRecord false! Error Msg:" + errorText(m_database), result);
        return -1;
    }
    CVZFrequentSentence phrase;
    phrase.setId(int(sqlite3_last_insert_rowid(m_database)));
    phrase.setGroupId(groupId);
    phrase.setTitle(title);
    phrase.setContent(content);
    phrase.setPersonal(1);
    m_phrases[groupId].push_back(TVZFrequentSentenceRefer(phrase));
    return phrase.id();
}

bool CVZFrequentSentenceStore::replacePhrase(int id, int groupId, const std::string& title,
                                             const std::string& content)
{
    if (!m_database) {
        return false;
    }
    const int result = runBound(
        m_database, "replace into FrequentSentenceRecord(id, category,title,content) values(?,?,?,?)",
        {num(id), num(groupId), txt(title), txt(content)});
    if (result != SQLITE_OK) {
        log("replace FrequentSentenceRecord false! Error Msg:" + errorText(m_database), result);
        return false;
    }
    for (auto& entry : m_phrases) {
        entry.second.remove_if([id](const TVZFrequentSentenceRefer& p) { return p->id() == id; });
    }
    CVZFrequentSentence phrase;
    phrase.setId(id);
    phrase.setGroupId(groupId);
    phrase.setTitle(title);
    phrase.setContent(content);
    phrase.setPersonal(1);
    m_phrases[groupId].push_back(TVZFrequentSentenceRefer(phrase));
    return true;
}

bool CVZFrequentSentenceStore::deletePhrase(int id)
{
    if (!m_database) {
        return false;
    }
    const int result = runBound(m_database, "delete from FrequentSentenceRecord where (id = ?)", {num(id)});
    if (result != SQLITE_OK) {
        log("delete FrequentSentenceRecord false! Error Msg:" + errorText(m_database), result);
        return false;
    }
    for (auto& entry : m_phrases) {
        entry.second.remove_if([id](const TVZFrequentSentenceRefer& p) { return p->id() == id; });
    }
    return true;
}
