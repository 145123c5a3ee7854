// The file layer's operations: start-up, directory references, item records,
// creation and deletion, and the shared streams that dispatch to the native or
// archive-entry kind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>

#include "platform/files/plat_file_internal.h"
#include "platform/files/plat_file_names.h"
#include "platform/runtime/plat_file_type.h"
#include "platform/runtime/plat_runtime.h"

// Carries out the operations on files, folders and archive entries. A call given a directory
// reference turns it into a temporary spec, then takes the native path if the spec has no entry
// names or the archive path if it has; for listing and creating, a plain disk file as the
// directory also counts as an archive. Open streams are counted references in one linked list, and
// an entry's stream holds a reference to its archive through parent. Reads, writes and positions
// go through the stream's ops. PlatInitFiles must come first for references to the program's
// folder to work, and PlatShutdownFiles closes what is still open.
PlatStream* gPlatOpenStreams = nullptr;

namespace {

// Set as the last step of PlatInitFiles, so a failed start can be tried again.
bool gFilesStarted = false;

// A temporary file spec released on every path out of a call.
struct SpecHolder {
  // Holds specs that were never registered, so a plain delete is enough; a registered one would
  // have to go through PlatDisposeFileSpec to leave the live list.
  PlatFileSpec* spec = nullptr;
  ~SpecHolder() { delete spec; }
};

// A stream reference released on every path out of a call.
struct StreamHolder {
  // The error of this close is dropped, so code that must report a failed close calls
  // PlatCloseFile itself, as PlatCreateFile does.
  PlatStream* stream = nullptr;
  ~StreamHolder() {
    if (stream) PlatCloseFile(stream);
  }
};

// stat follows symbolic links, so a link to a regular file counts. The contents are not examined:
// whether it really is an archive shows when its tables are loaded.
bool IsDiskFile(const PlatFileSpec* spec) {
  struct stat st;
  return spec->components.empty() && ::stat(spec->path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Compares addresses without reading through stream, so a pointer that was already closed can be
// tested and is not found.
bool IsOpen(const PlatStream* stream) {
  for (PlatStream* s = gPlatOpenStreams; s; s = s->next) {
    if (s == stream) return true;
  }
  return false;
}

bool HasChildren(const PlatStream* stream) {
  for (PlatStream* s = gPlatOpenStreams; s; s = s->next) {
    if (s->parent == stream) return true;
  }
  return false;
}

}  // namespace

// --- streams ---

PlatStream* PlatNewStream() {
  // The new stream has one reference and no descriptor, and is not in the open list until
  // PlatLinkStream puts it there; PlatCloseFile refuses it before that.
  PlatStream* s = new PlatStream{};
  s->fd = -1;
  s->refCount = 1;
  return s;
}

void PlatLinkStream(PlatStream* stream) {
  stream->next = gPlatOpenStreams;
  gPlatOpenStreams = stream;
}

// Neither closes a descriptor nor unlinks the stream; PlatCloseFile has done both by the time it
// calls this.
void PlatFreeStream(PlatStream* stream) {
  PlatFreeArchiveTables(stream);
  delete stream;
}

// The archive that spec names (an archive file, or its last component as a
// nested archive), with its tables loaded.
PlatError PlatOpenArchiveOfSpec(const PlatFileSpec* spec, PlatAccess access, PlatStream** out) {
  *out = nullptr;
  PlatStream* stream = nullptr;
  PlatError err = kPlatErrNone;
  if (spec->components.empty()) {
    err = PlatOpenNativeStream(spec->path, access, &stream);
  } else {
    // With false the last entry itself is opened, here as a nested archive. With true, as in
    // PlatSpecFileInfo, the archive that holds it is opened and its name comes back separately.
    err = PlatOpenSpecStream(spec, access, false, &stream, nullptr);
  }
  if (err != kPlatErrNone) return err;
  err = PlatLoadArchiveTables(stream);
  if (err != kPlatErrNone) {
    // The caller gets no stream on an error, so the reference just opened is given up here.
    PlatCloseFile(stream);
    return err;
  }
  *out = stream;
  return kPlatErrNone;
}

// The record of the item a spec names.
PlatError PlatSpecFileInfo(const PlatFileSpec* spec, PlatFileInfo* info, PlatArchiveView view) {
  if (info) std::memset(info, 0, sizeof *info);
  // Of the two kinds, only a disk item uses view; an archive entry's record is looked up without
  // it.
  if (spec->components.empty()) return PlatNativeFileInfo(spec->path, info, view);
  StreamHolder archive;
  std::string last;
  PlatError err = PlatOpenSpecStream(spec, PlatAccess::kRead, true, &archive.stream, &last);
  if (err != kPlatErrNone) return err;
  // A null info is allowed, and the scratch record lets the lookup still run and report whether
  // the entry exists.
  PlatFileInfo scratch;
  PlatError infoErr = PlatArchiveEntryInfo(archive.stream, last, info ? info : &scratch, spec->path);
  return infoErr;
}

// The record of the index-th item of the folder or archive a spec names.
PlatError PlatSpecIndexedInfo(const PlatFileSpec* spec, uint32_t index, PlatFileInfo* info,
                              PlatArchiveView view) {
  // Unlike in PlatSpecFileInfo, info must not be null; PlatGetIndexedFileInfo checks that before
  // calling.
  std::memset(info, 0, sizeof *info);
  // A disk file in the place of a folder is listed as an archive, and fails if its tables do not
  // load.
  if (!spec->components.empty() || IsDiskFile(spec)) {
    StreamHolder archive;
    PlatError err = PlatOpenArchiveOfSpec(spec, PlatAccess::kRead, &archive.stream);
    if (err != kPlatErrNone) return err;
    return PlatArchiveIndexedInfo(archive.stream, index, info, spec->path);
  }
  return PlatNativeIndexedInfo(spec->path, index, info, view);
}

// --- start-up ---

PlatError PlatInitFiles() {
  if (gFilesStarted) return kPlatErrNone;
  PlatError err = PlatInitRuntime();
  if (err != kPlatErrNone) return err;
  // Registered before anything is allocated, so that an exit after a later failure still runs the
  // clean-up.
  PlatAddExitTask(PlatShutdownFiles);
  std::string folder;
  err = PlatSpecialFolderPath(kPlatDirExecutable, &folder);
  if (err != kPlatErrNone) return err;
  gPlatRootSpec = PlatNewEmptySpec();
  gPlatRootSpec->path = folder;
  gPlatFileTypes = PlatNewFileTypeTable();
  if (!gPlatFileTypes) {
    // Frees the root spec made just above and leaves the layer as if it had not been started.
    PlatShutdownFiles();
    return kPlatErrNoMemory;
  }
  gFilesStarted = true;
  return kPlatErrNone;
}

// Specs go first because a live one may hold an archive stream. Afterwards the globals are null
// and gFilesStarted is false, so PlatInitFiles can start the layer again.
void PlatShutdownFiles() {
  PlatDisposeAllFileSpecs();
  // Entries hold their archives open, so streams go innermost first.
  while (gPlatOpenStreams) {
    PlatStream* victim = nullptr;
    // The search starts again from the head each time, since closing an entry may also free its
    // archive and change the list in more than one place.
    for (PlatStream* s = gPlatOpenStreams; s; s = s->next) {
      if (!HasChildren(s)) {
        victim = s;
        break;
      }
    }
    if (!victim) break;
    // Gives up the references of holders that never closed, so that one PlatCloseFile frees the
    // stream. With an entry open in an archive of count 2, closing the entry takes the archive to
    // 1, and it is closed in a later round.
    victim->refCount = 1;
    PlatCloseFile(victim);
  }
  delete gPlatRootSpec;
  gPlatRootSpec = nullptr;
  PlatForgetAllConfinedFolders();
  PlatForgetLearnedNames();
  if (gPlatFileTypes) PlatFreeHandle(gPlatFileTypes);
  gPlatFileTypes = nullptr;
  gFilesStarted = false;
}

// --- directory references ---

PlatError PlatOpenDirRef(PlatDirRef dir, const char* path, PlatDirRef* out) {
  if (!out) return kPlatErrBadRef;
  *out = 0;
  // A special folder without a path is its own reference, so nothing is registered; the lookup
  // only proves that the folder can be found.
  if (dir >= kPlatDirHome && dir <= kPlatDirExecutable && (!path || !path[0])) {
    std::string folder;
    PlatError err = PlatSpecialFolderPath(dir, &folder);
    if (err != kPlatErrNone) return err;
    *out = dir;
    return kPlatErrNone;
  }
  PlatFileSpec* spec = nullptr;
  PlatError err = PlatMakeFileSpec(dir, path, &spec);
  if (err != kPlatErrNone) return err;
  err = PlatRegisterFileSpec(spec);
  if (err != kPlatErrNone) {
    delete spec;
    return err;
  }
  *out = spec->id;
  return kPlatErrNone;
}

PlatError PlatCloseDirRef(PlatDirRef ref) {
  // These fixed references are not in the live table, so closing one succeeds and does nothing,
  // which suits callers that close whatever PlatOpenDirRef returned.
  if (ref >= kPlatDirHome && ref <= kPlatLastVolume) return kPlatErrNone;
  PlatFileSpec* spec = PlatLiveSpec(ref);
  if (!spec) return kPlatErrBadRef;
  PlatDisposeFileSpec(spec);
  return kPlatErrNone;
}

// Looks at the text alone, not at the disk. An empty or null path passes and stands for the root
// itself.
PlatError PlatCheckConfinedPath(const char* path) {
  if (!path || !path[0]) return kPlatErrNone;
  if (path[0] == '/') return kPlatErrBadName;
  const char* p = path;
  while (*p) {
    while (*p == '/') ++p;
    if (!*p) break;
    const char* end = p;
    while (*end && *end != '/') ++end;
    size_t n = static_cast<size_t>(end - p);
    for (size_t i = 0; i < n; ++i) {
      // Tests the raw text in full, because PlatNameToComponent stops at the name length limit and
      // would not see what comes after it.
      if (p[i] == '\\' || p[i] == ':') return kPlatErrBadName;
    }
    std::string name;
    PlatError err = PlatNameToComponent(p, n, &name);
    if (err != kPlatErrNone) return err;
    // Compared after decoding, so "%2E%2E" is refused just as ".." is, and so is a name in which
    // "%00" made a zero byte.
    if (name == "." || name == ".." || name.find('\0') != std::string::npos) return kPlatErrBadName;
    p = end;
  }
  return kPlatErrNone;
}

// Adds PlatCheckConfinedPath in front of PlatOpenDirRef; a refused path leaves *out at 0 and
// registers nothing.
PlatError PlatOpenConfinedDirRef(PlatDirRef root, const char* path, PlatDirRef* out) {
  if (!out) return kPlatErrBadRef;
  *out = 0;
  PlatError err = PlatCheckConfinedPath(path);
  if (err != kPlatErrNone) return err;
  return PlatOpenDirRef(root, path, out);
}

PlatError PlatGetFullPath(PlatDirRef dir, PlatName name, char* buffer, size_t size) {
  if (buffer && size > 0) buffer[0] = '\0';
  if (!buffer || size == 0) return kPlatErrIO;
  SpecHolder spec;
  // A reference name is resolved into the file spec; a text is only joined to it.
  PlatError err = name.IsRef() ? PlatSpecOfName(dir, name, &spec.spec) : PlatSpecOfDirRef(dir, &spec.spec);
  if (err != kPlatErrNone) return err;
  // The folder's own path must fit kPlatMaxPath, even when the caller's buffer is larger.
  char base[kPlatMaxPath + 1];
  err = PlatSpecToPath(spec.spec, base, sizeof base);
  if (err != kPlatErrNone) return err;
  std::string text = base;
  // The text is added as written, without decoding or escaping. With the folder "/d", both "x" and
  // "/x" give "/d/x", since a leading slash does not make the name absolute here, and an empty
  // name gives "/d/".
  if (const char* tail = name.Text()) {
    // The name is not resolved: it need not exist.
    if (tail[0] != '/' && (text.empty() || text.back() != '/')) text.push_back('/');
    text += tail;
  }
  if (text.size() + 1 > size) return kPlatErrIO;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return kPlatErrNone;
}

// --- items ---

PlatError PlatCreateFile(PlatDirRef dir, const PlatFileInfo* info) {
  // There are three cases: an entry in an archive, a plain file or folder on disk, and a new
  // archive file on disk. The last is made as an empty file and then given its archive tables.
  if (!info) return kPlatErrBadName;
  SpecHolder spec;
  PlatError err = PlatSpecOfDirRef(dir, &spec.spec);
  if (err != kPlatErrNone) return err;
  if (!spec.spec->components.empty() || IsDiskFile(spec.spec)) {
    StreamHolder archive;
    err = PlatOpenArchiveOfSpec(spec.spec, PlatAccess::kReadWrite, &archive.stream);
    if (err != kPlatErrNone) return err;
    return PlatCreateArchiveEntry(archive.stream, info);
  }
  if (!info->archive) {
    std::string made;
    return PlatCreateNative(spec.spec->path, info, &made);
  }
  // For a new archive, folder and size carry the wanted slot count, not a folder flag and a file
  // length, so both are cleared before the native file is made.
  PlatFileInfo plain = *info;
  plain.folder = 0;
  plain.size = 0;
  std::string made;
  err = PlatCreateNative(spec.spec->path, &plain, &made);
  if (err != kPlatErrNone) return err;
  // The size counts only with folder set and from 1 to 1000: 200 gives 200 slots, while 0, 1001 or
  // a clear folder field gives 10.
  uint32_t slots = info->folder && info->size >= 1 && info->size <= 1000 ? info->size : 10;
  PlatStream* stream = nullptr;
  // Opened by made, the path PlatCreateNative reported, rather than by a path built again from
  // info->name.
  err = PlatOpenNativeStream(made, PlatAccess::kReadWrite, &stream);
  if (err == kPlatErrNone) {
    err = PlatCreateArchive(stream, slots);
    if (err == kPlatErrNone) err = PlatFlushFile(stream);
    // Closed whether or not the steps before worked; the first error is the one kept.
    PlatError closeErr = PlatCloseFile(stream);
    if (err == kPlatErrNone) err = closeErr;
  }
  // A half-written archive is not left behind.
  if (err != kPlatErrNone) PlatDeleteNative(made);
  return err;
}

// Creates a file and returns it open for reading and writing. Folders and archives are refused
// because the result must be a stream of plain data.
PlatError PlatCreateFileStream(PlatDirRef dir, const PlatFileInfo* info, PlatStream** out) {
  if (!out) return kPlatErrBadRef;
  *out = nullptr;
  if (!info || info->folder || info->archive) return kPlatErrBadName;
  SpecHolder spec;
  PlatError err = PlatSpecOfDirRef(dir, &spec.spec);
  if (err != kPlatErrNone) return err;
  if (!spec.spec->components.empty() || IsDiskFile(spec.spec)) {
    // An entry holds no links: made, then opened by its name.
    StreamHolder archive;
    err = PlatOpenArchiveOfSpec(spec.spec, PlatAccess::kReadWrite, &archive.stream);
    if (err == kPlatErrNone) err = PlatCreateArchiveEntry(archive.stream, info);
    if (err != kPlatErrNone) return err;
    // The archive holder is still alive during this call, so the archive stays open between making
    // the entry and opening it.
    return PlatOpenFile(dir, info->name, PlatAccess::kReadWrite, out);
  }
  std::string made;
  int fd = -1;
  err = PlatCreateNative(spec.spec->path, info, &made, &fd);
  if (err != kPlatErrNone) return err;
  // The stream takes the descriptor that created the file, so the path is not looked up a second
  // time and cannot lead to another file by then.
  return PlatAdoptNativeStream(made, fd, info->size, PlatAccess::kReadWrite, out);
}

// On success the caller owns the descriptor and closes it; it is not in the open stream list, so
// PlatShutdownFiles does not close it. Entries are refused because they have no descriptor of
// their own.
PlatError PlatOpenNativeDescriptor(PlatDirRef dir, PlatName name, int* fd) {
  if (!fd) return kPlatErrBadRef;
  *fd = -1;
  SpecHolder spec;
  PlatError err = PlatSpecOfName(dir, name, &spec.spec);
  if (err != kPlatErrNone) return err;
  if (!spec.spec->components.empty()) return kPlatErrUnsupported;
  // Without O_NONBLOCK, opening a named pipe would wait for a writer before its type could be
  // tested. O_NOCTTY keeps a terminal from becoming the controlling one.
  const int opened = PlatOpenNative(spec.spec->path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (opened < 0) return errno == EISDIR ? kPlatErrDenied : PlatErrorFromErrno(errno, spec.spec->path.c_str());
  struct stat st;
  // Checks the opened descriptor rather than the path, so the answer is about the very file that
  // is returned.
  if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(opened);
    return S_ISDIR(st.st_mode) ? kPlatErrDenied : kPlatErrNoFile;
  }
  // Reads block as a file's do; only the open itself was kept from blocking.
  const int status = ::fcntl(opened, F_GETFL);
  if (status == -1 || ::fcntl(opened, F_SETFL, status & ~O_NONBLOCK) == -1) {
    ::close(opened);
    return kPlatErrIO;
  }
  *fd = opened;
  return kPlatErrNone;
}

PlatError PlatDeleteFile(PlatDirRef dir, PlatName name) {
  SpecHolder spec;
  PlatError err = PlatSpecOfName(dir, name, &spec.spec);
  if (err != kPlatErrNone) return err;
  if (!spec.spec->components.empty()) {
    StreamHolder archive;
    std::string last;
    // Opens the archive that holds the entry, with write access, and removes the entry named by
    // last.
    err = PlatOpenSpecStream(spec.spec, PlatAccess::kReadWrite, true, &archive.stream, &last);
    if (err != kPlatErrNone) return err;
    return PlatDeleteArchiveEntry(archive.stream, last);
  }
  // An open file cannot be deleted under its holders.
  if (PlatFindOpenNativeStream(spec.spec->path)) return kPlatErrBusy;
  return PlatDeleteNative(spec.spec->path);
}

// Both names are resolved against dir, and the new one need not exist yet. Entries inside archives
// cannot be renamed.
PlatError PlatRenameFile(PlatDirRef dir, const char* oldName, const char* newName) {
  if (!oldName || !oldName[0] || !newName || !newName[0]) return kPlatErrBadName;
  SpecHolder from;
  SpecHolder to;
  PlatError err = PlatMakeFileSpec(dir, oldName, &from.spec);
  if (err != kPlatErrNone) return err;
  err = PlatMakeFileSpec(dir, newName, &to.spec);
  if (err != kPlatErrNone) return err;
  if (!from.spec->components.empty() || !to.spec->components.empty()) return kPlatErrUnsupported;
  struct stat st;
  // lstat looks at the name itself, so a symbolic link whose target is missing can still be
  // renamed.
  if (::lstat(from.spec->path.c_str(), &st) != 0) return PlatErrorFromErrno(errno, from.spec->path.c_str());
  // The new name is tested too, since an open file there would be replaced under its holders.
  if (PlatFindOpenNativeStream(from.spec->path) || PlatFindOpenNativeStream(to.spec->path)) {
    return kPlatErrBusy;
  }
  // A rename moves names, never what links lead to; the folders that hold
  // them are reached beneath their confined folders.
  if (gPlatFileSys.rename(from.spec->path.c_str(), to.spec->path.c_str()) != 0) {
    return PlatErrorFromErrno(errno, to.spec->path.c_str());
  }
  for (const PlatFileSpec* s : {from.spec, to.spec}) {
    // Cuts each path to its folder: "/a/b" gives "/a", and "/b", whose slash is at 0, gives "/".
    // Both folders are handled because the rename changes the listing of each.
    size_t slash = s->path.find_last_of('/');
    PlatForgetListing(slash == 0 ? "/" : s->path.substr(0, slash));
  }
  return kPlatErrNone;
}

// Syncing a file does not by itself ensure that its name in the folder reaches the disk, so a
// caller that needs a creation, rename or deletion to last syncs the folder as well.
PlatError PlatFlushFolder(PlatDirRef dir, PlatName name) {
  SpecHolder spec;
  PlatError err = PlatSpecOfName(dir, name, &spec.spec);
  if (err != kPlatErrNone) return err;
  if (!spec.spec->components.empty()) return kPlatErrUnsupported;
  const int fd = gPlatFileSys.open(spec.spec->path.c_str(), O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return PlatErrorFromErrno(errno, spec.spec->path.c_str());
  err = kPlatErrNone;
  // The error is taken before the close, which could change errno.
  if (gPlatFileSys.fsync(fd) != 0) err = PlatErrorFromErrno(errno, nullptr);
  gPlatFileSys.close(fd);
  return err;
}

// info may be null when the caller only wants to know whether the item is there.
PlatError PlatGetFileInfo(PlatDirRef dir, PlatName name, PlatFileInfo* info, PlatArchiveView view) {
  if (info) std::memset(info, 0, sizeof *info);
  SpecHolder spec;
  PlatError err = PlatSpecOfName(dir, name, &spec.spec);
  if (err != kPlatErrNone) return err;
  return PlatSpecFileInfo(spec.spec, info, view);
}

PlatError PlatGetIndexedFileInfo(PlatDirRef dir, uint32_t index, PlatFileInfo* info,
                                 PlatArchiveView view) {
  if (!info) return kPlatErrBadName;
  std::memset(info, 0, sizeof *info);
  SpecHolder spec;
  PlatError err = PlatSpecOfDirRef(dir, &spec.spec);
  if (err != kPlatErrNone) return err;
  return PlatSpecIndexedInfo(spec.spec, index, info, view);
}

// --- streams ---

PlatError PlatOpenFile(PlatDirRef dir, PlatName name, PlatAccess access, PlatStream** out) {
  if (!out) return kPlatErrBadRef;
  *out = nullptr;
  if (!name.IsRef()) {
    // A plain name on disk is resolved at most once.
    bool handled = false;
    const PlatError err = PlatOpenPlainName(dir, name.Text(), access, out, &handled);
    if (handled) return err;
  }
  SpecHolder spec;
  PlatError err = PlatSpecOfName(dir, name, &spec.spec);
  if (err != kPlatErrNone) return err;
  if (!spec.spec->components.empty()) return PlatOpenSpecStream(spec.spec, access, false, out, nullptr);
  return PlatOpenNativeStream(spec.spec->path, access, out);
}

PlatError PlatCloseFile(PlatStream* stream) {
  // The list is searched before refCount is touched, so closing a stream that is already gone
  // gives an error and does not read freed memory.
  if (!stream || !IsOpen(stream)) return kPlatErrBadRef;
  if (--stream->refCount > 0) return kPlatErrNone;
  for (PlatStream** p = &gPlatOpenStreams; *p; p = &(*p)->next) {
    if (*p == stream) {
      *p = stream->next;
      break;
    }
  }
  PlatFreeArchiveTables(stream);
  PlatError err = kPlatErrNone;
  if (stream->parent) {
    // Gives up the one reference this entry held on its archive. With nested archives the call
    // repeats outward until a stream still has other holders or the native file is closed.
    err = PlatCloseFile(stream->parent);
  } else {
    err = PlatCloseNativeStream(stream);
  }
  // The descriptor is released even when close reports an error, so the
  // stream is freed; the error still tells the holder data may be lost.
  PlatFreeStream(stream);
  return err;
}

// An entry has no descriptor, so the flush goes to the outermost file and covers everything in
// that archive, not just this entry.
PlatError PlatFlushFile(PlatStream* stream) {
  if (!stream || !IsOpen(stream)) return kPlatErrBadRef;
  while (stream->parent) stream = stream->parent;
  return PlatFlushNativeStream(stream);
}

// Reads the whole count or nothing. The stream must be open: only null is tested here, not the
// open list.
PlatError PlatReadFile(PlatStream* stream, uint32_t count, void* buffer) {
  if (!stream) return kPlatErrBadRef;
  if (count == 0) return kPlatErrNone;
  if (!buffer) return kPlatErrFailed;
  // The first test keeps the subtraction from wrapping if the position lies past the end: position
  // 20 and size 16 would give 4294967292. Comparing with the remainder also avoids a 32-bit
  // overflow of position + count. At position 10 of 16, a count of 8 is over the 6 left and fails.
  if (stream->position > stream->size || count > stream->size - stream->position) return kPlatErrEndOfFile;
  return stream->ops.read(stream, count, buffer);
}

PlatError PlatWriteFile(PlatStream* stream, uint32_t count, const void* buffer) {
  if (!stream) return kPlatErrBadRef;
  // Tested before the count, so even a write of zero bytes to a read-only stream is denied.
  if (!stream->writable) return kPlatErrDenied;
  if (count == 0) return kPlatErrNone;
  if (!buffer) return kPlatErrFailed;
  return stream->ops.write(stream, count, buffer);
}

PlatError PlatGetFileSize(PlatStream* stream, uint32_t* out) {
  if (!out) return kPlatErrFailed;
  *out = 0;
  if (!stream) return kPlatErrBadRef;
  return stream->ops.getSize(stream, out);
}

PlatError PlatSetFileSize(PlatStream* stream, uint32_t size) {
  if (!stream) return kPlatErrBadRef;
  if (!stream->writable) return kPlatErrDenied;
  return stream->ops.setSize(stream, size);
}

PlatError PlatGetFilePosition(PlatStream* stream, uint32_t* out) {
  if (!out) return kPlatErrFailed;
  *out = 0;
  if (!stream) return kPlatErrBadRef;
  return stream->ops.getPosition(stream, out);
}

PlatError PlatSetFilePosition(PlatStream* stream, uint32_t position) {
  if (!stream) return kPlatErrBadRef;
  // A position equal to the size is allowed; a read there succeeds only for a count of zero.
  if (position > stream->size) return kPlatErrEndOfFile;
  return stream->ops.setPosition(stream, position);
}

// Loads a whole file into a new handle, which the caller must free. On any failure *out stays
// null.
PlatError PlatReadFileToHandle(PlatDirRef dir, PlatName name, uint32_t maximum, PlatHandleKind kind,
                               PlatHandle* out) {
  if (!out) return kPlatErrFailed;
  *out = nullptr;
  StreamHolder stream;
  PlatError err = PlatOpenFile(dir, name, PlatAccess::kRead, &stream.stream);
  if (err != kPlatErrNone) return err;
  uint32_t size = 0;
  err = PlatGetFileSize(stream.stream, &size);
  if (err != kPlatErrNone) return err;
  // Refused before anything is allocated, with the same error as a failed allocation.
  if (size > maximum) return kPlatErrNoMemory;
  PlatHandle handle = kind == PlatHandleKind::kAlternate ? PlatAllocHandleAlt(size) : PlatAllocHandle(size);
  if (!handle) return kPlatErrNoMemory;
  // The opened stream may already be in use elsewhere, so its position is saved before the read
  // starts from 0.
  uint32_t saved = stream.stream->position;
  err = PlatSetFilePosition(stream.stream, 0);
  if (err == kPlatErrNone) {
    // The handle stays locked during the read so that its data cannot move while it is being
    // filled; the earlier lock state is then put back.
    PlatLock old = PlatSetHandleLocked(handle, PlatLock::kLocked);
    err = PlatReadFile(stream.stream, size, PlatHandleData(handle));
    PlatSetHandleLocked(handle, old);
  }
  // Other holders of a shared stream keep their position.
  stream.stream->position = saved;
  if (err != kPlatErrNone) {
    PlatFreeHandle(handle);
    return err;
  }
  *out = handle;
  return kPlatErrNone;
}
