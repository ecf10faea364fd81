#pragma once
// Start with the session, and the installed program's path: the desktop
// stand-ins of the Run and App Paths registry keys.
//
// Run value    -> $XDG_CONFIG_HOME/autostart/<name>.desktop (XDG autostart
//                 entry; ~/.config when XDG_CONFIG_HOME is unset)
// App Paths    -> $XDG_CONFIG_HOME/kwzkf/AppPaths/<name>.conf, lines
//                 "Path=", "MainVersion=", "SubVersion=" (written by the
//                 installer; the client only reads the path and updates the
//                 version of an existing file)
// <name> is the product display name made safe as a file name.

#include <string>

namespace vzautostart {

std::string entryPath(const std::string& productName);
// The program the entry starts (first Exec argument, unquoted); false when
// there is no entry, it has no Exec, or it is hidden/disabled.
bool readEntry(const std::string& productName, std::string& program);
// Writes the entry atomically; false (nothing written) for an empty program or
// one holding control characters.
bool writeEntry(const std::string& productName, const std::string& program);
bool removeEntry(const std::string& productName);

// App Paths stand-in.
std::string appPathsFile(const std::string& productName);
// Value of a key, "" when the file or key is missing.
std::string readAppPath(const std::string& productName, const std::string& key);
// Sets keys of an existing file (never creates it); false when it is missing
// or cannot be written.
bool writeAppPathValues(const std::string& productName, const std::string& mainVersion,
                        const std::string& subVersion);

} // namespace vzautostart
