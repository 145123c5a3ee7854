// Opens the input as a CHNK archive file and walks it: lists every entry,
// reads every entry's data, and adds and removes an entry, so that damaged
// headers, tables, regions and nesting are refused without a fault.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/plat_files.h"

namespace {

// Path of the one temporary file that every input of this process overwrites; empty until
// ArchivePath first creates it.
std::string gArchive;

std::string ArchivePath() {
  if (gArchive.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/kq-chnk-fuzz-XXXXXX";
    // mkstemp writes the unique name over the X's in place, which is why it gets the string's own
    // buffer.
    int fd = ::mkstemp(path.data());
    if (fd < 0) std::abort();
    ::close(fd);
    gArchive = path;
    // Registered after gArchive was constructed, so at exit it runs before that string is
    // destroyed.
    std::atexit([] { ::unlink(gArchive.c_str()); });
  }
  return gArchive;
}

// State passed through the walk's user pointer; the one count is shared by both walks of an input.
struct Walk {
  PlatDirRef archive;
  int reads;
};

PlatError ReadEach(PlatDirRef, const char* path, const PlatFileInfo* info, uint32_t, uint32_t depth, void* user) {
  Walk* w = static_cast<Walk*>(user);
  // The count rises only for files below depth 0, as the earlier tests short-circuit. With the old
  // value compared, counts 0 to 64 pass, so at most 65 files are tried per input. Returning no
  // error lets the walk go on.
  if (depth == 0 || info->folder || w->reads++ > 64) return kPlatErrNone;
  std::string name = std::string(path) + info->name;
  PlatStream* s = nullptr;
  if (PlatOpenFile(w->archive, name.c_str(), PlatAccess::kRead, &s) != kPlatErrNone) return kPlatErrNone;
  uint32_t size = 0;
  PlatGetFileSize(s, &size);
  std::vector<uint8_t> buffer(size);
  PlatReadFile(s, size, buffer.data());
  PlatCloseFile(s);
  return kPlatErrNone;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::string path = ArchivePath();
  // The file already exists, so O_CREAT is not needed; O_TRUNC keeps the tail of a longer previous
  // input out of this one.
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return 0;
  size_t done = 0;
  // write may take only part of the data, so it is repeated from where it stopped.
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (PlatInitFiles() != kPlatErrNone) return 0;
  PlatDirRef archive = 0;
  if (PlatOpenDirRef(kPlatDirProgram, path.c_str(), &archive) == kPlatErrNone) {
    Walk w{archive, 0};
    PlatWalkFolderTree(archive, ReadEach, &w, kPlatWalkRecursive);
    // The second walk covers the same tree in post-order, and reads files only as far as the first
    // left some of the count.
    PlatWalkFolderTree(archive, ReadEach, &w, kPlatWalkRecursive | kPlatWalkPostOrder);
    // Zeroing the whole structure also ends the one-letter name with a null byte.
    PlatFileInfo info = {};
    info.name[0] = 'f';
    info.readable = 1;
    info.writable = 1;
    if (PlatCreateFile(archive, &info) == kPlatErrNone) {
      PlatStream* s = nullptr;
      if (PlatOpenFile(archive, "f", PlatAccess::kReadWrite, &s) == kPlatErrNone) {
        static const uint8_t kBytes[100] = {1, 2, 3};
        PlatWriteFile(s, sizeof kBytes, kBytes);
        PlatCloseFile(s);
      }
      // Deleted only after its stream is closed, and whether or not it could be opened.
      PlatDeleteFile(archive, "f");
    }
    PlatCloseDirRef(archive);
  }
  PlatShutdownFiles();
  return 0;
}
