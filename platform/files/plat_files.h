#pragma once
// The file layer: the only way the engine reaches files. Folders are named by
// directory references, paths are '/'-separated texts resolved relative to
// them, and files open as shared streams whether they lie on disk or inside a
// CHNK archive (which a path enters like a folder).
//
// Paths on this system: a leading '/' starts at the root of the single volume
// "/"; a one-letter first component after it ("/C/...") is a drive letter and
// gives kPlatErrNoPath. Names on disk are found ignoring ASCII case, one
// component at a time; a byte 128-255 in a name matches its Windows-1252
// character in a UTF-8 disk name. Folder listings come back sorted (ignoring
// ASCII case, then byte order).
//
// Every operation returns a PlatError and clears its out arguments first.
// The layer is used from the main thread only.
#include <cstddef>
#include <cstdint>

#include "platform/memory/plat_memory.h"
#include "platform/runtime/plat_error.h"
#include "platform/runtime/plat_four_char_code.h"

// A directory reference: 0 the program's folder; -6 the home folder, -5 the
// cache folder, -4 and -3 the application-data folder, -2 the folder of the
// executable; 1 to 100 a volume (only 1, "/", exists); above 100 a live
// file spec from PlatOpenDirRef or a chooser, valid until PlatCloseDirRef.
using PlatDirRef = int32_t;

inline constexpr PlatDirRef kPlatDirProgram = 0;
inline constexpr PlatDirRef kPlatDirParent = -1;
inline constexpr PlatDirRef kPlatDirExecutable = -2;
inline constexpr PlatDirRef kPlatDirAppData = -3;
inline constexpr PlatDirRef kPlatDirAppDataAlt = -4;
inline constexpr PlatDirRef kPlatDirCache = -5;
inline constexpr PlatDirRef kPlatDirHome = -6;
inline constexpr PlatDirRef kPlatFirstVolume = 1;
inline constexpr PlatDirRef kPlatLastVolume = 100;

// The longest native path, without its NUL.
inline constexpr size_t kPlatMaxPath = 4095;
// The longest name of an item (a component), without its NUL.
inline constexpr size_t kPlatMaxName = 255;

// The record that describes a file, folder or archive entry.
struct PlatFileInfo {
  char name[kPlatMaxName + 1];  // archive entry names come escaped
  uint8_t readable;
  uint8_t writable;
  uint8_t folder;   // a folder on disk, or an archive shown as a folder
  uint8_t hidden;   // on disk: the name starts with '.'
  uint8_t archive;  // a CHNK archive shown as a folder
  uint32_t size;    // bytes of a file (0xFFFFFFFF from 4 GB), items of a folder,
                    // or when creating an archive its number of slots
  uint32_t created;   // seconds since 1970
  uint32_t modified;  // seconds since 1970
  PlatFourCharCode type;
  PlatFourCharCode creator;
};

// An open file: a native file or an archive entry. Opening the same item again
// returns the same stream with one more reference, so holders share its position.
struct PlatStream;

// A name argument of the operations below. Usually a path text resolved
// relative to the directory reference (null or empty: the directory itself,
// and a text need not exist for PlatGetFullPath). It may instead be a number
// or a live reference that names the item itself: 0 the directory, -1 its
// parent, -6 to -2 a special folder, 1 to 100 a volume, above 100 a live
// reference (the directory is then not used).
class PlatName {
 public:
  // Texts are the everyday form, so a text converts on its own.
  PlatName(const char* text) : text_(text) {}
  static PlatName Ref(PlatDirRef ref) {
    PlatName name(nullptr);
    name.isRef_ = true;
    name.ref_ = ref;
    return name;
  }
  bool IsRef() const { return isRef_; }
  const char* Text() const { return text_; }
  PlatDirRef GetRef() const { return ref_; }

 private:
  const char* text_ = nullptr;
  PlatDirRef ref_ = 0;
  bool isRef_ = false;
};

// Whether a stream is opened for writing too.
enum class PlatAccess : uint8_t { kRead = 0, kReadWrite = 1 };
// Whether a CHNK archive file is reported as a folder of its entries.
enum class PlatArchiveView : uint8_t { kAsFile = 0, kAsFolder = 1 };

// Start-up and shutdown. A second PlatInitFiles returns 0; shutdown closes every
// stream and disposes every live reference.
PlatError PlatInitFiles();
void PlatShutdownFiles();

// A reference to (dir, path). A special folder with a null or empty path is
// returned as it is; otherwise a live reference that PlatCloseDirRef releases.
PlatError PlatOpenDirRef(PlatDirRef dir, const char* path, PlatDirRef* out);
// Releases a live reference; numbers from -6 to 100 need no release.
PlatError PlatCloseDirRef(PlatDirRef ref);
// Whether a reference is a live one (from PlatOpenDirRef or a chooser).
bool PlatIsFileSpec(PlatDirRef ref);

// A confined reference for paths that come from scenario data, plugins and
// saves: the path may only go down from root. A "." or ".." component (also
// when %-escaped), a '\', a leading '/', a drive letter ("C:") or a NUL (%00)
// gives kPlatErrBadName before anything is resolved. Links are followed; inside
// a confined folder (below) only those that stay inside it. Route every data-derived name through this (or PlatCheckConfinedPath
// before joining it to another path).
PlatError PlatOpenConfinedDirRef(PlatDirRef root, const char* path, PlatDirRef* out);
// The confinement check alone: 0 when the path text may be resolved under a root.
PlatError PlatCheckConfinedPath(const char* path);

// Folders that nothing inside may lead out of through a link: the scenario's,
// each plugin's, the saves folder. Once (dir, path) is confined, an item whose
// path lies inside it as text but leads, links followed, outside it is refused
// with kPlatErrOutside (a code of its own, so that a caller can say why), and
// listings and walks leave it out, as they leave out a dangling link; links
// that stay inside keep working.
// With kEachSubfolder every subfolder is also confined on its own (plugins
// may not reach one another). Where confined folders lie one inside another,
// the innermost decides; a file may be confined on its own (an archive that
// the start-up options name may be a link). Each owner's folders are
// forgotten together; PlatShutdownFiles forgets them all.
enum class PlatConfinedOwner : uint8_t { kScenario = 0, kPlugins = 1, kSaves = 2 };
enum class PlatConfinement : uint8_t { kFolder = 0, kEachSubfolder = 1 };
PlatError PlatAddConfinedFolder(PlatConfinedOwner owner, PlatDirRef dir, const char* path, PlatConfinement kind);
void PlatForgetConfinedFolders(PlatConfinedOwner owner);

// The full path text of (dir, name) with '/' separators; a text name is not
// resolved (it need not exist), a reference name is. A result that does not fit gives kPlatErrIO and
// an empty buffer.
PlatError PlatGetFullPath(PlatDirRef dir, PlatName name, char* buffer, size_t size);

// Creates the file (of info.size bytes), folder (info.folder) or CHNK archive
// (info.archive; info.size slots when info.folder is set too) that the record
// names, as one more component of dir. Inside an archive an entry is created.
PlatError PlatCreateFile(PlatDirRef dir, const PlatFileInfo* info);
// Creates a new file as PlatCreateFile does (never over an existing name or
// link) and opens it for reading and writing; on disk the stream writes
// through the descriptor the file was made with, so that no link put at its
// name afterwards can lead the writing elsewhere.
PlatError PlatCreateFileStream(PlatDirRef dir, const PlatFileInfo* info, PlatStream** out);
// A read-only descriptor of a regular file on disk (not an archive entry:
// kPlatErrUnsupported), opened as the file layer opens files: beneath the
// confined folder it lies in. For readers of the host's own (music, movies);
// the caller closes it.
PlatError PlatOpenNativeDescriptor(PlatDirRef dir, PlatName name, int* fd);
// Deletes a file, an empty folder or an archive entry.
PlatError PlatDeleteFile(PlatDirRef dir, PlatName name);
// Renames an item of a folder on disk, replacing an existing file of the new
// name (rename(2)); with PlatFlushFile this is how saving keeps the last good file.
PlatError PlatRenameFile(PlatDirRef dir, const char* oldName, const char* newName);
// Writes a folder on disk through to the disk (fsync of the folder itself), so
// that a rename inside it survives a crash. Folders inside archives give
// kPlatErrUnsupported.
PlatError PlatFlushFolder(PlatDirRef dir, PlatName name);
// Fills the record of (dir, name); with a null record only tests existence.
PlatError PlatGetFileInfo(PlatDirRef dir, PlatName name, PlatFileInfo* info,
                          PlatArchiveView view);
// The record of the index-th item (from 0) of a folder or archive; past the last
// kPlatErrNoFile. Disk folders are sorted; archive entries keep their slot order.
PlatError PlatGetIndexedFileInfo(PlatDirRef dir, uint32_t index, PlatFileInfo* info,
                                 PlatArchiveView view);

// Streams. A native file is opened read-only unless writing is asked; a writer
// arriving later upgrades the shared stream.
PlatError PlatOpenFile(PlatDirRef dir, PlatName name, PlatAccess access, PlatStream** out);
// Drops one reference; the last one closes the stream.
PlatError PlatCloseFile(PlatStream* stream);
// Writes the file's data to disk (fsync); an entry flushes its archive file.
PlatError PlatFlushFile(PlatStream* stream);
// Reads exactly count bytes at the position; more than remain: kPlatErrEndOfFile
// and nothing read.
PlatError PlatReadFile(PlatStream* stream, uint32_t count, void* buffer);
// Writes count bytes at the position, growing the stream.
PlatError PlatWriteFile(PlatStream* stream, uint32_t count, const void* buffer);
PlatError PlatGetFileSize(PlatStream* stream, uint32_t* out);
// Cuts or extends the stream; a position beyond the new size moves to it.
PlatError PlatSetFileSize(PlatStream* stream, uint32_t size);
PlatError PlatGetFilePosition(PlatStream* stream, uint32_t* out);
// A position beyond the size gives kPlatErrEndOfFile.
PlatError PlatSetFilePosition(PlatStream* stream, uint32_t position);

// How a handle for PlatReadFileToHandle is allocated (both behave alike).
enum class PlatHandleKind : uint8_t { kNormal = 0, kAlternate = 1 };
// The whole file in a new handle; a file larger than maximum gives kPlatErrNoMemory.
PlatError PlatReadFileToHandle(PlatDirRef dir, PlatName name, uint32_t maximum,
                               PlatHandleKind kind, PlatHandle* out);

// Folder tree walk. The callback gets the start folder's reference, the item's
// folder path relative to the start ("" or "a/b/"), its record, the percent
// done, its depth (0 for the start item) and the user data; a non-zero result
// stops the walk and is returned by it.
using PlatWalkProc = PlatError (*)(PlatDirRef start, const char* path, const PlatFileInfo* info,
                                   uint32_t percent, uint32_t depth, void* user);
inline constexpr uint32_t kPlatWalkRecursive = 1;      // enter subfolders
inline constexpr uint32_t kPlatWalkPostOrder = 2;      // items after subfolders, in reverse order
inline constexpr uint32_t kPlatWalkArchivesAsFiles = 4;  // do not enter CHNK archives
PlatError PlatWalkFolderTree(PlatDirRef dir, PlatWalkProc proc, void* user, uint32_t flags);

// File choosers. On success the reference is a live reference of the chosen
// file's folder (release it with PlatCloseDirRef) and the name is the file's
// name (at most 255 bytes); cancelling gives kPlatErrCancelled. A chosen
// name longer than 255 bytes as the disk holds it (or as a new file would
// be made with it) gives kPlatErrNameTooLong; an open of a file that is not
// there gives kPlatErrNoFile (or kPlatErrNoPath).
// With the folder flag a folder is chosen and no name is given.
enum class PlatChooseKind : uint8_t { kFile = 0, kFolder = 1 };
PlatError PlatChooseFileToOpen(const char* prompt, PlatChooseKind kind, uint32_t unused,
                               PlatDirRef* outDir, char* outName);
// exists says whether the chosen file already exists (the chooser has asked
// before replacing it).
PlatError PlatChooseFileToSave(const char* prompt, const char* defaultName, uint8_t* exists,
                               PlatDirRef* outDir, char* outName);

// What a chooser is asked for.
enum class PlatChooserMode : uint8_t { kOpenFile = 0, kOpenFolder = 1, kSave = 2 };
struct PlatChooserRequest {
  PlatChooserMode mode;
  const char* title;        // never null
  const char* startFolder;  // an existing folder, with no trailing '/'
  const char* defaultName;  // save only; never null
  void (*idle)(void* user); // to be called about every 10 ms while the chooser is open
  void* idleUser;
};
// The desktop's chooser: writes the chosen absolute path into path (size bytes);
// kPlatErrCancelled when nothing was chosen. The host registers one at start-up.
using PlatFileChooserProc = PlatError (*)(const PlatChooserRequest* request, char* path, size_t size);
void PlatSetFileChooser(PlatFileChooserProc proc);
// The idle callback run while a chooser is open (music and movies use it).
void PlatSetFileChooserIdle(void (*idle)(void* user), void* user);
// The folder a chooser starts in: $XDG_DATA_HOME/kq/saves (default
// ~/.local/share/kq/saves), created when missing.
PlatError PlatDefaultSavesFolder(char* buffer, size_t size);
