#pragma once
// A received file is created new under the offered name, or under the first
// free "name (n).ext" beside it: an existing file (or a link planted under the
// name) is never replaced, followed or opened. The file comes back open on the
// descriptor that created it, and every write must go through that stream:
// opening the path a second time would follow whatever was swapped in
// meanwhile. Stateless; any thread.

#include <cstdio>
#include <memory>
#include <string>

struct SVZFileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};
using VZFileHandle = std::unique_ptr<FILE, SVZFileCloser>;

struct SVZFreeFile
{
    VZFileHandle file; // open for reading and writing, empty; null when none was created
    std::string path;  // what was created ("" when nothing was)
};

// The name is reduced to a bare file name first; nothing is created when
// nothing usable is left or the folder does not take a new file.
SVZFreeFile createFreeFile(const std::string& folder, const std::string& name);
// The same for a path: its folder and its last component.
SVZFreeFile createFreeFileAt(const std::string& path);

// Removes a file this process created at path, provided path still names the
// file that is open on `file` (nothing that was put there since is touched).
// Call before closing the stream.
bool removeCreatedFile(FILE* file, const std::string& path);
