#pragma once
// The personal sentence groups and sentences kept on this computer in the
// per-user database VZ2Data.db (tables FrequentSentenceCategory and
// FrequentSentenceRecord), read for their one-time upload to the service, and
// the upload documents built from them. The tables are made ready on the
// first load (the group table with its default group "默认分组"; an older
// sentence table gets the group and title columns, so its rows fall into
// group 1).
//
// A plain member of the clerk module's work managers: the module context and
// the database handle are not owned; the handle is set at every sign-in and
// forgotten by clear. Every statement with a value in it binds that value.
// GUI thread only.

#include "VZClerkModuleContext.h"
#include "VZFrequentSentence.h"
#include "VZReferObject.h"

#include <sqlite3.h>

#include <list>
#include <map>
#include <string>

using TVZFrequentSentenceRefer = TVZRefer<CVZFrequentSentence>;
using TVZFrequentSentenceGroupRefer = TVZRefer<CVZFrequentSentenceGroup>;

// One local sentence on its way to the service.
struct SVZSentenceUploadItem
{
    int localPid = 0;
    int serverGroupId = 0;
    std::string title;
    std::string content;
};

class CVZFrequentSentenceStore
{
public:
    static constexpr const char* kDefaultGroupName = "默认分组";

    void setModule(IVZClerkModuleContext* module) { m_module = module; }
    void setDatabase(sqlite3* database) { m_database = database; }
    sqlite3* database() const { return m_database; }

    // False when the tables cannot be made ready; else reads the groups and
    // sentences into the maps (the sentence lists are read afresh).
    bool load();
    bool hasNoGroups() const { return m_groups.empty(); }
    // Copies; a new record (id -1) when absent.
    CVZFrequentSentenceGroup group(int localGroupId) const;
    std::list<TVZFrequentSentenceRefer> phrasesOf(int localGroupId) const;
    CVZFrequentSentence phrase(int localPhraseId) const;

    // The upload documents; "" for no groups or an empty batch.
    std::string buildGroupUploadXml() const;
    static std::string buildPhraseUploadXml(const std::list<SVZSentenceUploadItem>& items);

    // Empties the sentence lists and forgets the database; the groups stay.
    void clear();

    // Writers of the local tables, each keeping the maps in step on success
    // and logging a failure. The adders return the new row id, or -1.
    int addGroup(const std::string& name);
    bool renameGroup(int id, const std::string& name);
    bool deleteGroup(int id);
    int addPhrase(int groupId, const std::string& title, const std::string& content);
    bool replacePhrase(int id, int groupId, const std::string& title, const std::string& content);
    bool deletePhrase(int id);

    // Whether a table of that name exists in the database.
    static bool tableExists(sqlite3* database, const char* name);

private:
    bool prepareTables();
    void readGroups();
    void readPhrases();
    void log(const std::string& text, int code);

    sqlite3* m_database = nullptr; // not owned
    std::map<int, TVZFrequentSentenceGroupRefer> m_groups;
    std::map<int, std::list<TVZFrequentSentenceRefer>> m_phrases;
    IVZClerkModuleContext* m_module = nullptr; // not owned
};
