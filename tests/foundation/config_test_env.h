#pragma once
// A private temporary home for the configuration tests: HOME, XDG_CONFIG_HOME
// and XDG_DATA_HOME point into a fresh folder, the program folder is
// <tmp>/program/, every process-wide configuration value starts as at process
// start, and message boxes are collected instead of printed.

#include "VZAppFolders.h"
#include "VZGlobalConfig.h"
#include "VZMessageBox.h"

#include <QDir>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vztest {

class ConfigTestEnv : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kwzkf-config-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = std::string(pattern) + "/";
        home = root + "home/";
        configHome = root + "config/";
        program = root + "program/";
        QDir().mkpath(QString::fromStdString(home));
        QDir().mkpath(QString::fromStdString(program));
        saveEnv("HOME");
        saveEnv("XDG_CONFIG_HOME");
        saveEnv("XDG_DATA_HOME");
        saveEnv("KWZKF_PROGRAM_DIR");
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "data/").c_str(), 1);
        ::unsetenv("KWZKF_PROGRAM_DIR");
        CVZGlobalConfig::resetProcessValues();
        setProgramFolderOverride(program);
        resetFolders();
        messages.clear();
        setMessageBoxFunction(
            [this](const std::string& text, const std::string&) { messages.push_back(text); });
        applicationFolders();
    }

    void TearDown() override
    {
        setMessageBoxFunction(nullptr);
        CVZGlobalConfig::resetProcessValues();
        setProgramFolderOverride(std::string());
        resetFolders();
        for (auto it = savedEnv.rbegin(); it != savedEnv.rend(); ++it) {
            if (it->set)
                ::setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                ::unsetenv(it->name.c_str());
        }
        savedEnv.clear();
        if (!root.empty())
            QDir(QString::fromStdString(root)).removeRecursively();
    }

    static void writeFile(const std::string& path, const std::string& content)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }

    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static bool exists(const std::string& path)
    {
        struct stat st
        {
        };
        return ::stat(path.c_str(), &st) == 0;
    }

    static unsigned modeOf(const std::string& path)
    {
        struct stat st
        {
        };
        if (::stat(path.c_str(), &st) != 0)
            return 0xFFFF;
        return st.st_mode & 07777;
    }

    // Rows of a query on a settings file, each row's cells joined by "|"
    // (NULL as "<null>"), read through a connection of its own.
    static std::vector<std::string> query(const std::string& file, const std::string& sql)
    {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            ADD_FAILURE() << "cannot open " << file;
            return rows;
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
        } else {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                std::string row;
                for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                    if (i > 0)
                        row += "|";
                    const unsigned char* text = sqlite3_column_text(stmt, i);
                    row += text != nullptr ? reinterpret_cast<const char*>(text) : "<null>";
                }
                rows.push_back(row);
            }
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }

    // Runs statements on a settings file through a connection of its own.
    static void execute(const std::string& file, const std::string& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "") << " in " << sql;
        sqlite3_free(error);
        sqlite3_close(db);
    }

    std::string globalDb() const { return publicFolder() + "全局配置.db"; }

    std::string root;
    std::string home;
    std::string configHome;
    std::string program;
    std::vector<std::string> messages;

private:
    struct SavedEnv
    {
        std::string name;
        bool set = false;
        std::string value;
    };

    void saveEnv(const char* name)
    {
        const char* value = std::getenv(name);
        savedEnv.push_back({name, value != nullptr, value != nullptr ? value : ""});
    }

    std::vector<SavedEnv> savedEnv;
};

} // namespace vztest
