/*
 * Swaps the pwrite, fsync and rename entries of gPlatFileSys for wrappers that count each call and
 * can fail a chosen one. A test first runs an operation under CountFileCalls, reads the totals,
 * then repeats it with FailFileCall for each index, and finally calls RestoreFileCalls. The
 * counters and the chosen fault are globals, and installing the wrappers resets the counters.
 */
#include "tests/playthrough/file_faults.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/files/plat_file_internal.h"

namespace playtest {

namespace {

FileCallCounts gCounts;
FileStep gFailing = FileStep::kWrite;
// Negative means that no call fails.
int32_t gFailAt = -1;

// Counts the call even when it is about to fail, and compares the number from before the
// increment, so the first call is 0.
bool FailsNow(FileStep step, int32_t& counter) {
  const int32_t index = counter++;
  return gFailAt >= 0 && gFailing == step && index == gFailAt;
}

ssize_t Write(int fd, const void* buffer, size_t count, off_t offset) {
  if (FailsNow(FileStep::kWrite, gCounts.writes)) {
    errno = ENOSPC;
    return -1;
  }
  return ::pwrite(fd, buffer, count, offset);
}

int Fsync(int fd) {
  if (FailsNow(FileStep::kFsync, gCounts.fsyncs)) {
    errno = EIO;
    return -1;
  }
  return ::fsync(fd);
}

int Rename(const char* from, const char* to) {
  // Taken at the first rename only, before its outcome is known.
  if (gCounts.fsyncsBeforeRename < 0) gCounts.fsyncsBeforeRename = gCounts.fsyncs;
  if (FailsNow(FileStep::kRename, gCounts.renames)) {
    errno = EIO;
    return -1;
  }
  return std::rename(from, to);
}

void Install() {
  gCounts = FileCallCounts{};
  gPlatFileSys.pwrite = Write;
  gPlatFileSys.fsync = Fsync;
  gPlatFileSys.rename = Rename;
}

}  // namespace

std::string_view FileStepName(FileStep step) {
  switch (step) {
    case FileStep::kWrite: return "write";
    case FileStep::kFsync: return "fsync";
    case FileStep::kRename: return "rename";
  }
  return "?";
}

int32_t FileCallCounts::Of(FileStep step) const {
  switch (step) {
    case FileStep::kWrite: return writes;
    case FileStep::kFsync: return fsyncs;
    case FileStep::kRename: return renames;
  }
  return 0;
}

bool FileCallCounts::AfterRename(FileStep step, int32_t index) const {
  // With two fsyncs before the rename, index 2 is the first one after it. Without any rename the
  // mark stays -1 and the answer is false.
  return step == FileStep::kFsync && fsyncsBeforeRename >= 0 && index >= fsyncsBeforeRename;
}

void CountFileCalls() {
  gFailAt = -1;
  Install();
}

FileCallCounts CountedFileCalls() { return gCounts; }

void FailFileCall(FileStep step, int32_t index) {
  gFailing = step;
  gFailAt = index;
  Install();
}

void RestoreFileCalls() {
  gFailAt = -1;
  PlatResetFileSysCalls();
}

}  // namespace playtest
