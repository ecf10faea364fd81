#pragma once
// The process-wide folders of the client, as UTF-8 paths ending in "/".
//
// applicationFolders() fills the machine-wide ones once at start (before the
// global configuration loads); userFolders() fills the signed-in user's ones.
// Every getter returns a copy and is empty until its folder was filled.
//
// Layout:
//   documents folder   QStandardPaths' documents location (follows $HOME and
//                      the XDG user-dirs file)
//   public folder      <documents>/ZJKF/公共/  (machine-wide settings database)
//   user folder        <documents>/ZJKF/<account>/ with Emotions/,
//                      ReceivedFiles/, HeadImages/ and ModuleIcons/
//   program folder     the executable's folder; when config.xml is not there
//                      but <exe>/../share/kwzkf/ holds it, that folder. A
//                      program of the build tree (tests, the run against the
//                      simulated service) takes the folder KWZKF_PROGRAM_DIR
//                      names instead, root only one that no one else can
//                      change; an installed client never does.
//                      setProgramFolderOverride() replaces it in tests.
// The ZJKF folders are created 0700: they hold remembered accounts.

#include <string>

// Fills documents, public and program folders (creating the public folder)
// and the program's Emotions/, Skin/ and Sound/ folder paths.
void applicationFolders();
// Sets and creates the user folder of an account and its subfolders.
void userFolders(const std::string& account);

// The program folder applicationFolders() would fill, worked out by the same
// rules without filling or creating anything; usable before main (the crash
// handler takes it during static initialisation).
std::string locateProgramFolder();

// The program folder for an executable in exeFolder ("/"-ended) when the
// environment names `named` ("" for none), run as root or not.
std::string programFolderFor(const std::string& exeFolder, const std::string& named, bool root);
// The build tree the program was built in ("/"-ended, links resolved), and
// whether a program's folder lies in it.
std::string buildTreeFolder();
bool isBuildTreeProgram(const std::string& exeFolder);

std::string documentsFolder();
std::string publicFolder();
std::string programFolder();
std::string programPath();
std::string programFileName();
std::string launcherFileName();
std::string programEmotionFolder();
std::string skinFolder();
std::string soundFolder();
std::string userFolder();
std::string userEmotionFolder();
std::string receivedFilesFolder();
std::string headImagesFolder();
std::string moduleIconsFolder();

// The folder name an account gets below ZJKF/: path separators and NUL become
// "_", "." and ".." get a leading "_", and the name is cut to 255 bytes.
std::string userFolderName(const std::string& account);

// Test seams. An empty override means "none". resetFolders() empties every
// folder value (the state before applicationFolders()).
void setProgramFolderOverride(const std::string& folder);
std::string programFolderOverride();
// Replaces the reading of the executable's path (null: /proc/self/exe again);
// a reader returning "" stands for a path that cannot be read.
void setExecutablePathReader(std::string (*reader)());
void resetFolders();

// mkdir -p; the last component is created with `mode` (and, with
// narrowExisting, narrowed to it when it exists with wider permissions and
// belongs to us), the missing parents with 0755 & ~umask. False when the
// folder does not exist afterwards.
bool makePrivateFolder(const std::string& path, unsigned mode = 0700, bool narrowExisting = true);
