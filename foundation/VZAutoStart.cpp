#include "VZAutoStart.h"

#include "VZAppFolders.h"
#include "VZConfigText.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vzautostart {

namespace {

bool readLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

// Writes through a temporary file in the same folder and renames it, so a
// reader never sees half an entry.
bool writeFileAtomically(const std::string& path, const std::string& content, mode_t mode)
{
    const std::string temp = path + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || ::chmod(temp.c_str(), mode) != 0 ||
        std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// Desktop-entry string unescaping (\s \n \t \r \\).
std::string unescapeValue(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char c = value[++i];
        switch (c) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// First argument of an Exec command line (desktop-entry quoting: double
// quotes with backslash escapes; "%%" is a literal percent sign).
std::string firstArgument(const std::string& command)
{
    size_t i = command.find_first_not_of(' ');
    std::string arg;
    if (i == std::string::npos)
        return arg;
    if (command[i] == '"') {
        for (++i; i < command.size() && command[i] != '"'; ++i) {
            if (command[i] == '\\' && i + 1 < command.size())
                ++i;
            arg += command[i];
        }
    } else {
        for (; i < command.size() && command[i] != ' '; ++i)
            arg += command[i];
    }
    std::string out;
    for (size_t k = 0; k < arg.size(); ++k) {
        out += arg[k];
        if (arg[k] == '%' && k + 1 < arg.size() && arg[k + 1] == '%')
            ++k;
    }
    return out;
}

// Desktop-entry string escaping of a plain value.
std::string escapeValue(const std::string& value)
{
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string quoteArgument(const std::string& program)
{
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
        if (c == '%')
            quoted += '%';
    }
    quoted += '"';
    // The string-level escaping of the entry file doubles every backslash.
    return escapeValue(quoted);
}

bool hasControlCharacters(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

} // namespace

std::string entryPath(const std::string& productName)
{
    const std::string home = vzconfig::configHome();
    if (home.empty())
        return std::string();
    return home + "autostart/" + vzconfig::safeFileName(productName + ".desktop");
}

bool readEntry(const std::string& productName, std::string& program)
{
    const std::string path = entryPath(productName);
    std::vector<std::string> lines;
    if (path.empty() || !readLines(path, lines))
        return false;
    bool inEntry = false;
    bool enabled = true;
    std::string exec;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '[') {
            inEntry = (line == "[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        const size_t start = line.find_first_not_of(' ', eq + 1);
        const std::string value =
            unescapeValue(start == std::string::npos ? std::string() : line.substr(start));
        if (key == "Exec")
            exec = value;
        else if ((key == "Hidden" && value == "true") ||
                 (key == "X-GNOME-Autostart-enabled" && value == "false"))
            enabled = false;
    }
    if (!enabled || exec.empty())
        return false;
    program = firstArgument(exec);
    return !program.empty();
}

bool writeEntry(const std::string& productName, const std::string& program)
{
    if (program.empty() || hasControlCharacters(program) || hasControlCharacters(productName))
        return false;
    const std::string path = entryPath(productName);
    if (path.empty() || !makePrivateFolder(path.substr(0, path.rfind('/') + 1), 0700, false))
        return false;
    std::ostringstream entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Name=" << escapeValue(productName) << "\n"
          << "Exec=" << quoteArgument(program) << "\n"
          << "X-GNOME-Autostart-enabled=true\n";
    return writeFileAtomically(path, entry.str(), 0644);
}

bool removeEntry(const std::string& productName)
{
    const std::string path = entryPath(productName);
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

std::string appPathsFile(const std::string& productName)
{
    const std::string home = vzconfig::configHome();
    if (home.empty())
        return std::string();
    return home + "kwzkf/AppPaths/" + vzconfig::safeFileName(productName + ".conf");
}

std::string readAppPath(const std::string& productName, const std::string& key)
{
    std::vector<std::string> lines;
    const std::string path = appPathsFile(productName);
    if (path.empty() || !readLines(path, lines))
        return std::string();
    for (const std::string& line : lines) {
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    }
    return std::string();
}

bool writeAppPathValues(const std::string& productName, const std::string& mainVersion,
                        const std::string& subVersion)
{
    if (hasControlCharacters(mainVersion) || hasControlCharacters(subVersion))
        return false;
    std::vector<std::string> lines;
    const std::string path = appPathsFile(productName);
    if (path.empty() || !readLines(path, lines))
        return false;
    std::string content;
    for (const std::string& line : lines) {
        if (line.compare(0, 12, "MainVersion=") != 0 && line.compare(0, 11, "SubVersion=") != 0)
            content += line + "\n";
    }
    content += "MainVersion=" + mainVersion + "\n";
    content += "SubVersion=" + subVersion + "\n";
    return writeFileAtomically(path, content, 0644);
}

} // namespace vzautostart
