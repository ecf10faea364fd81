#pragma once
// A received file is created new under the offered name, or under the first
// free "name (n).ext" beside it: an existing file (or a link planted under the
// name) is never replaced, followed or opened. The file comes back open on the
// descriptor that created it, and every write must go through that stream:
// opening the path a second time would follow whatever was swapped in
// meanwhile. Stateless; any thread.

#include <cstddef>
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

// A file being received is written under a part name beside the one it is
// to have: "<name>.kwzkf-XXXXXX.part" (six letters or digits), and takes a
// free final name only once it is whole, so that nothing cut short (a killed
// program included) ever stands under a name the clerk would open as the
// file. createPartFileAt makes the part file (new, empty) for a wanted path;
// "path" is the part file's.
SVZFreeFile createPartFileAt(const std::string& wantedPath);
// Gives the whole part file the first free name of wantedPath ("name (n).ext"
// beside a taken one), never replacing what is there. A wanted name of the
// part form is never taken as it stands (nor by createFreeFile): the file
// takes "name (1).part". The final path, or ""
// when none could be taken (the part file then stays where it is).
std::string takeFreeName(const std::string& partPath, const std::string& wantedPath);
// True for a name of the part form, and only for that form.
bool isPartFileName(const std::string& name);
// Removes the part files a run that was killed left in folder: plain files
// of ours whose names have the part form; nothing else is touched. Returns
// how many went.
std::size_t removeLeftPartFiles(const std::string& folder);

// Removes a file this process created at path, provided path still names the
// file that is open on `file` (nothing that was put there since is touched).
// Call before closing the stream.
bool removeCreatedFile(FILE* file, const std::string& path);
