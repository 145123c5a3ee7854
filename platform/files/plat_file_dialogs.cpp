// File choosers: the desktop's chooser (registered by the host) picks a file
// to open or a place to save; the result comes back as a live reference of
// the chosen folder and a name, ready for PlatOpenFile or PlatCreateFile.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "platform/files/plat_file_internal.h"
#include "platform/files/plat_file_names.h"

namespace {

PlatFileChooserProc gChooser = nullptr;
void (*gIdle)(void*) = nullptr;
void* gIdleUser = nullptr;

void NoIdle(void*) {}

std::string SavesFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && home[0] == '/' ? home : "/") + "/.local/share";
  }
  return base + "/kq/saves";
}

// Runs the chooser and splits its answer into a live folder reference and a name.
PlatError Choose(PlatChooserMode mode, const char* title, const char* defaultName, PlatDirRef* outDir,
                 char* outName, uint8_t* exists) {
  std::string start;
  PlatError err = PlatNormalizePath(SavesFolder(), &start);
  if (err == kPlatErrNone) err = PlatMakeFolderTree(start);
  if (err != kPlatErrNone) return err;
  if (!gChooser) return kPlatErrCancelled;
  PlatChooserRequest request{mode, title, start.c_str(), defaultName ? defaultName : "",
                             gIdle ? gIdle : NoIdle, gIdleUser};
  char chosen[kPlatMaxPath + 1] = {};
  err = gChooser(&request, chosen, sizeof chosen);
  if (err != kPlatErrNone) return err;
  if (!chosen[0]) return kPlatErrCancelled;
  std::string path;
  err = PlatNormalizePath(chosen, &path);
  if (err != kPlatErrNone) return err;
  struct stat st;
  bool found = ::stat(path.c_str(), &st) == 0;
  if (mode != PlatChooserMode::kSave && !found) return PlatErrorFromErrno(ENOENT, path.c_str());
  std::string folder = path;
  std::string name;
  if (!(mode == PlatChooserMode::kOpenFolder && found && S_ISDIR(st.st_mode))) {
    size_t slash = path.find_last_of('/');
    folder = slash == 0 ? "/" : path.substr(0, slash);
    const std::string diskName = path.substr(slash + 1);
    name = PlatDiskNameToData(diskName);
    // The limit is the disk's, on the bytes it holds: a file there has its
    // name, a new one is made with the UTF-8 form of the game's name, which
    // may be twice as long. A name over it has a code of its own, so that
    // the caller can say why nothing was saved.
    const size_t onDisk = found ? diskName.size() : PlatDataNameToDisk(name).size();
    if (name.size() > kPlatMaxName || onDisk > kPlatMaxName) return kPlatErrNameTooLong;
  }
  struct stat folderStat;
  if (::stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) return kPlatErrNoPath;
  PlatFileSpec* spec = PlatNewEmptySpec();
  spec->path = folder;
  err = PlatRegisterFileSpec(spec);
  if (err != kPlatErrNone) {
    delete spec;
    return err;
  }
  *outDir = spec->id;
  if (outName && mode != PlatChooserMode::kOpenFolder) std::memcpy(outName, name.c_str(), name.size() + 1);
  // "Exists" means the file really is there, not that its attributes failed to read.
  if (exists) *exists = found ? 1 : 0;
  return kPlatErrNone;
}

}  // namespace

void PlatSetFileChooser(PlatFileChooserProc proc) { gChooser = proc; }

void PlatSetFileChooserIdle(void (*idle)(void* user), void* user) {
  gIdle = idle;
  gIdleUser = user;
}

PlatError PlatDefaultSavesFolder(char* buffer, size_t size) {
  if (buffer && size > 0) buffer[0] = '\0';
  std::string folder;
  PlatError err = PlatNormalizePath(SavesFolder(), &folder);
  if (err == kPlatErrNone) err = PlatMakeFolderTree(folder);
  if (err != kPlatErrNone) return err;
  // Saves chosen there stay there: a link in it may not lead elsewhere.
  PlatAddConfinedFolder(PlatConfinedOwner::kSaves, kPlatDirProgram, folder.c_str(), PlatConfinement::kFolder);
  if (!buffer || folder.size() + 1 > size) return kPlatErrIO;
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return kPlatErrNone;
}

PlatError PlatChooseFileToOpen(const char* prompt, PlatChooseKind kind, uint32_t, PlatDirRef* outDir,
                               char* outName) {
  if (outName) outName[0] = '\0';
  if (!outDir) return kPlatErrFailed;
  *outDir = 0;
  bool folder = kind == PlatChooseKind::kFolder;
  const char* title = prompt && prompt[0] ? prompt : (folder ? "Select a folder" : "Select a file");
  return Choose(folder ? PlatChooserMode::kOpenFolder : PlatChooserMode::kOpenFile, title, nullptr, outDir,
                outName, nullptr);
}

PlatError PlatChooseFileToSave(const char* prompt, const char* defaultName, uint8_t* exists, PlatDirRef* outDir,
                               char* outName) {
  if (outName) outName[0] = '\0';
  if (exists) *exists = 0;
  if (!outDir || !outName) return kPlatErrFailed;
  *outDir = 0;
  const char* title = prompt && prompt[0] ? prompt : "Save As";
  return Choose(PlatChooserMode::kSave, title, defaultName, outDir, outName, exists);
}
