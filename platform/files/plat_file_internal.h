#pragma once
// The file layer's own records, shared by its parts (file specs, native
// files, CHNK archives, streams) and by its tests.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/plat_files.h"

// The six operations of one stream kind.
struct PlatStreamOps {
  PlatError (*read)(PlatStream* stream, uint32_t count, void* buffer);
  PlatError (*write)(PlatStream* stream, uint32_t count, const void* buffer);
  PlatError (*getSize)(PlatStream* stream, uint32_t* out);
  PlatError (*setSize)(PlatStream* stream, uint32_t size);
  PlatError (*getPosition)(PlatStream* stream, uint32_t* out);
  PlatError (*setPosition)(PlatStream* stream, uint32_t position);
};

extern PlatStreamOps gPlatNativeStreamOps;
extern PlatStreamOps gPlatEntryStreamOps;

struct PlatStream {
  PlatStream* next;  // gPlatOpenStreams, newest first
  uint32_t size;
  uint32_t position;
  int32_t refCount;
  uint8_t writable;
  PlatStreamOps ops;
  int fd;            // native file descriptor, -1 when none
  std::string path;  // the resolved disk path of a native file
  PlatStream* parent;    // an entry's archive stream
  uint32_t entryIndex;   // an entry's slot in its parent's table
  uint32_t depth;        // 0 for a native file, parent's depth + 1 for an entry
  PlatHandle header;     // the archive's header and table, big-endian as on disk
  PlatHandle table;
};

extern PlatStream* gPlatOpenStreams;

// A file spec: a disk path (a folder, or a file that is a CHNK
// archive), then the chain of entry names inside archives.
struct PlatFileSpec {
  PlatFileSpec* link;          // gPlatLiveSpecs, newest first
  PlatStream* archiveStream;   // kept open while a live spec names an archive file
  PlatDirRef id;               // the reference of a live spec, else 0
  std::string path;            // absolute POSIX path; "/" is the root
  std::vector<std::string> components;  // stored (decoded) entry names
};

extern PlatFileSpec* gPlatLiveSpecs;
extern PlatFileSpec* gPlatRootSpec;

// The system calls of the native layer, replaceable by tests to inject failures.
struct PlatFileSysCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t offset);
  int (*ftruncate)(int fd, off_t size);
  int (*fsync)(int fd);
  int (*mkdir)(const char* path, mode_t mode);
  int (*rmdir)(const char* path);
  int (*unlink)(const char* path);
  int (*rename)(const char* from, const char* to);
};
extern PlatFileSysCalls gPlatFileSys;
// Puts the real system calls back.
void PlatResetFileSysCalls();

// A Windows error number (as other programs and old files report them) to PlatError.
PlatError PlatErrorFromWin32(uint32_t error);
// A Windows file time (100 ns steps since 1601) to seconds since 1970.
uint32_t PlatFileTimeToSeconds(uint64_t fileTime);
// errno to PlatError; path lets ENOENT tell a missing file from a missing folder.
PlatError PlatErrorFromErrno(int error, const char* path);

// --- file specs ---
PlatFileSpec* PlatNewEmptySpec();
PlatFileSpec* PlatCopySpec(const PlatFileSpec* spec);
// The spec of a directory reference (0, a special folder, a volume, a live id).
PlatError PlatSpecOfDirRef(PlatDirRef dir, PlatFileSpec** out);
// The spec of (dir, path) with path resolved.
PlatError PlatMakeFileSpec(PlatDirRef dir, const char* path, PlatFileSpec** out);
// Resolves a selector against a base spec (which must still exist on disk,
// else kPlatErrNoPath): 0 a copy of the base, a live reference a copy of its
// spec, -1 the parent (the last component removed, else the folder above),
// -6 to -2 a special folder, 1 to 100 a volume, a text its path appended; any
// other number kPlatErrBadRef. With out the result is a new spec that is not
// live; without, it replaces the base's place (the base stays live) and an
// empty text changes nothing. On failure the base is left as it was. The flag
// has no effect.
PlatError PlatMakeFileSpec(PlatFileSpec* base, const PlatName& selector, PlatFileSpec** out, uint32_t flag);
// The spec of (dir, name) for the operations that take a name.
PlatError PlatSpecOfName(PlatDirRef dir, const PlatName& name, PlatFileSpec** out);
// The live spec of a reference, or null.
PlatFileSpec* PlatLiveSpec(PlatDirRef ref);
PlatError PlatRegisterFileSpec(PlatFileSpec* spec);
void PlatDisposeFileSpec(PlatFileSpec* spec);
void PlatDisposeAllFileSpecs();
PlatError PlatAppendPath(PlatFileSpec* spec, const char* text);
PlatError PlatFindComponentOnDisk(PlatFileSpec* spec, const std::string& name);
PlatError PlatParentOfRoot(PlatFileSpec* spec, std::string* name);
PlatError PlatSpecToPath(const PlatFileSpec* spec, char* buffer, size_t size);
PlatError PlatRemoveLastComponent(PlatFileSpec* spec, std::string* text);
// The chain of entry names after the disk path.
void PlatClearComponents(PlatFileSpec* spec);
// Adds one (stored) entry name at the end; an empty name gives kPlatErrBadName.
PlatError PlatAppendComponent(PlatFileSpec* spec, const std::string& name);
// The component after the given one of the same spec (the first for null);
// null at the end.
const std::string* PlatNextComponent(const PlatFileSpec* spec, const std::string* component);
// Escapes: stored name <-> path text (see plat_file_spec.cpp).
PlatError PlatNameToComponent(const char* text, size_t length, std::string* name);
std::string PlatComponentToName(const std::string& name);
// Drops cached folder listings of a folder (after a change in it), and every
// learned name (see below).
void PlatForgetListing(const std::string& folder);

// --- learned names ---
// A folder whose entries decided a name found ignoring case, as it was when
// its listing was read.
struct PlatLookupStamp {
  std::string folder;
  dev_t dev;
  ino_t ino;
  struct timespec mtime;
};
// What the name look-ups of one resolution learned: the stamp of each folder
// where a name was found ignoring case (not as spelled); learnable is false
// when a name matched nothing, or a folder had changed too recently for its
// stamp to prove anything.
struct PlatLookupRecord {
  std::vector<PlatLookupStamp> stamps;
  bool learnable = true;
};
// While a record is set, PlatMatchNameOnDisk adds to it; null stops.
void PlatRecordLookups(PlatLookupRecord* record);
// Whether the folder is still the one stamped, with its entries unchanged.
bool PlatLookupStampHolds(const PlatLookupStamp& stamp);
// Opens a plain name (a relative path of ordinary names: no escapes, no "."
// or "..", nothing but '/' between them) below a folder on disk as
// PlatOpenFile does, resolving it at most once: as spelled, with one open
// beneath the confined folder (a name found as spelled is the one the
// look-up finds); else by the disk path learned for it before, while every
// folder whose entries decided it is unchanged; else by the full resolution,
// learning its answer. *handled is false when the name or the folder is not
// of that kind, or an open stream of that path must be shared: the caller
// then resolves it in full.
PlatError PlatOpenPlainName(PlatDirRef dir, const char* text, PlatAccess access, PlatStream** out, bool* handled);
// Forgets every learned name.
void PlatForgetLearnedNames();

// --- confined folders ---
// Opens a native path as open(2) does (-1 with errno set on failure). A path
// that lies, as text, inside a confined folder is opened beneath the folder's
// descriptor, so that no link on the way (even one swapped in meanwhile)
// leads outside it: a way out fails with EXDEV, which PlatErrorFromErrno
// reports as kPlatErrOutside. Links that stay inside are followed, unless
// flags hold O_NOFOLLOW for the last component.
int PlatOpenNative(const std::string& path, int flags, mode_t mode);
// The folder that holds path, opened as PlatOpenNative does (O_PATH), and the
// name of path in it, for the *at calls that make, remove and rename names.
int PlatOpenNativeFolderOf(const std::string& path, std::string* name);
// How a path beneath a confined folder is resolved: by the kernel in one
// call where it can (falling back to the walk where it cannot), or always by
// the walk of one component at a time (which tests force).
enum class PlatBeneathMode : uint8_t { kKernel = 0, kWalk = 1 };
void PlatSetBeneathMode(PlatBeneathMode mode);
void PlatForgetAllConfinedFolders();

// --- native files ---
// A lexically normalised absolute path ("." and ".." folded, no doubled or
// trailing '/'); kPlatErrIO when longer than kPlatMaxPath.
PlatError PlatNormalizePath(const std::string& in, std::string* out);
// The path of a name in a folder on disk ("/" joins without doubling).
std::string PlatJoinPath(const std::string& folder, const std::string& name);
// Creates a folder and its missing parents.
PlatError PlatMakeFolderTree(const std::string& path);
PlatError PlatSpecialFolderPath(PlatDirRef ref, std::string* path);
PlatError PlatVolumeSpec(PlatFileSpec* spec, int32_t n);
// A volume by drive letter or label: none exists here (kPlatErrNoPath).
PlatError PlatVolumeSpecByName(PlatFileSpec* spec, const std::string& name);
// The disk name in folder matching name (exact, Windows-1252, then ignoring
// ASCII case); the form to create when nothing matches. found says which.
PlatError PlatMatchNameOnDisk(const std::string& folder, const std::string& name,
                              std::string* diskName, bool* found);
// The sorted names of a folder (without "." and ".."): the cached listing
// while the folder looks unchanged, unless fresh asks for a new one.
PlatError PlatListFolder(const std::string& folder, bool fresh, const std::vector<std::string>** out,
                         bool* listedNow);
PlatError PlatNativeFileInfo(const std::string& path, PlatFileInfo* info, PlatArchiveView view);
PlatError PlatNativeIndexedInfo(const std::string& folder, uint32_t index, PlatFileInfo* info,
                                PlatArchiveView view);
PlatError PlatNativeDates(const std::string& path, uint32_t* created, uint32_t* modified);
// Creates a file or folder in a folder on disk (never over an existing name
// or link). With kept, a new file's read-write descriptor is handed over
// instead of being closed.
PlatError PlatCreateNative(const std::string& folder, const PlatFileInfo* info, std::string* made,
                           int* kept = nullptr);
PlatError PlatDeleteNative(const std::string& path);
PlatStream* PlatFindOpenNativeStream(const std::string& path);
// Opens or shares the native stream of a file; kReadWrite upgrades a shared
// read-only stream.
PlatError PlatOpenNativeStream(const std::string& path, PlatAccess access, PlatStream** out);
// Opens a new native stream, never sharing one; a path that is not there
// (ENOENT, ENOTDIR) gives kPlatErrNoFile without asking the disk which part
// is missing.
PlatError PlatTryOpenNativeStream(const std::string& path, PlatAccess access, PlatStream** out);
// A new native stream over a descriptor already open (which it takes over).
PlatError PlatAdoptNativeStream(const std::string& path, int fd, uint32_t size, PlatAccess access, PlatStream** out);
// Reopens a read-only native stream for writing.
PlatError PlatUpgradeNativeStream(PlatStream* stream);
PlatError PlatCloseNativeStream(PlatStream* stream);
PlatError PlatFlushNativeStream(PlatStream* stream);

// --- streams ---
PlatError PlatOpenArchiveOfSpec(const PlatFileSpec* spec, PlatAccess access, PlatStream** out);
PlatError PlatSpecFileInfo(const PlatFileSpec* spec, PlatFileInfo* info, PlatArchiveView view);
PlatError PlatSpecIndexedInfo(const PlatFileSpec* spec, uint32_t index, PlatFileInfo* info,
                              PlatArchiveView view);
PlatStream* PlatNewStream();
void PlatLinkStream(PlatStream* stream);
// Frees a stream already taken out of the list of open streams.
void PlatFreeStream(PlatStream* stream);

// --- CHNK archives ---
inline constexpr uint32_t kPlatArchiveHeaderSize = 20;
inline constexpr uint32_t kPlatArchiveEntrySize = 80;
inline constexpr uint32_t kPlatArchiveNameField = 64;
inline constexpr uint32_t kPlatArchiveMaxDepth = 32;
inline constexpr uint32_t kPlatEntryReadable = 1u << 0;
inline constexpr uint32_t kPlatEntryWritable = 1u << 1;
inline constexpr uint32_t kPlatEntryArchive = 1u << 2;
inline constexpr uint32_t kPlatEntryHidden = 1u << 3;

// One slot of an entry table, decoded.
struct PlatArchiveSlot {
  std::string name;  // empty for a free slot
  uint32_t flags;
  uint32_t offset;
  uint32_t size;
  PlatFourCharCode type;
};

bool PlatIsArchiveStream(const std::string& path, uint32_t* count);
PlatError PlatLoadArchiveTables(PlatStream* stream);
void PlatFreeArchiveTables(PlatStream* stream);
PlatError PlatCreateArchive(PlatStream* stream, uint32_t count);
uint32_t PlatArchiveSlotCount(const PlatStream* archive);
PlatArchiveSlot PlatArchiveSlotAt(const PlatStream* archive, uint32_t index);
bool PlatFindArchiveEntry(const PlatStream* archive, const std::string& name, uint32_t* index,
                          PlatArchiveSlot* slot);
// Records of entries: folder and archive come from the entry's archive bit
// (nested archives are folders whatever view a caller asked of disk items).
PlatError PlatArchiveIndexedInfo(PlatStream* archive, uint32_t index, PlatFileInfo* info,
                                 const std::string& outerPath);
PlatError PlatArchiveEntryInfo(PlatStream* archive, const std::string& name, PlatFileInfo* info,
                               const std::string& outerPath);
// The used slots of an archive; with a (stored) name, of that entry's nested
// archive, opened for reading and closed again.
PlatError PlatCountArchiveEntries(PlatStream* archive, uint32_t* count);
PlatError PlatCountArchiveEntries(PlatStream* archive, const std::string& name, uint32_t* count);
// Whether PlatOpenSpecStream checks the archive file's header before loading
// its tables (a file that fails the check gives kPlatErrBadArchive).
enum class PlatArchiveCheck : uint8_t { kNone = 0, kHeader = 1 };
// Opens the chain of archives that spec's components name. With stopBeforeLast
// the archive holding the last component is given and *last is its stored name.
// An entry on the way that is no archive gives kPlatErrNoPath.
PlatError PlatOpenSpecStream(const PlatFileSpec* spec, PlatAccess access, bool stopBeforeLast,
                             PlatArchiveCheck check, PlatStream** out, std::string* last);
PlatError PlatOpenSpecStream(const PlatFileSpec* spec, PlatAccess access, bool stopBeforeLast,
                             PlatStream** out, std::string* last);
PlatError PlatOpenEntryStream(PlatStream* archive, const std::string& name, PlatAccess access,
                              bool isArchive, PlatStream** out);
PlatStream* PlatFindOpenEntryStream(const PlatStream* archive, uint32_t index);
PlatError PlatCreateArchiveEntry(PlatStream* archive, const PlatFileInfo* info);
PlatError PlatDeleteArchiveEntry(PlatStream* archive, const std::string& name);
PlatError PlatMoveArchiveData(PlatStream* archive, uint32_t offset, uint32_t length,
                              uint32_t newLength, uint32_t* newOffset);
// Makes a stream writable (reopening its file, or checking its slot and
// upgrading its parents); kPlatErrDenied when that is not allowed.
PlatError PlatUpgradeStream(PlatStream* stream);
