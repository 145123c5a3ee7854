/*
 * Opens a media file against the program's folder and hands back its descriptor, optionally with
 * the disk path.
 */
#include "presentation/media/media_file.h"

#include <unistd.h>

#include "platform/files/plat_files.h"

int OpenMediaFile(const std::string& path, std::string* resolved) {
  if (resolved) resolved->clear();
  if (path.empty()) return -1;
  int fd = -1;
  if (PlatOpenNativeDescriptor(kPlatDirProgram, path.c_str(), &fd) != kPlatErrNone) return -1;
  if (resolved) {
    std::string full(kPlatMaxPath + 1, '\0');
    PlatDirRef ref = 0;
    if (PlatOpenDirRef(kPlatDirProgram, path.c_str(), &ref) == kPlatErrNone) {
      // A failed lookup leaves resolved empty but still returns the descriptor. Going through
      // c_str() drops the buffer's unused tail.
      if (PlatGetFullPath(ref, nullptr, full.data(), full.size()) == kPlatErrNone) *resolved = full.c_str();
      PlatCloseDirRef(ref);
    }
  }
  return fd;
}
