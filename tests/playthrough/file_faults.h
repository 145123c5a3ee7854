#pragma once
// Faults behind the file layer's system calls: counts the writes, fsyncs and
// renames an operation makes, then fails exactly one of them.
#include <cstdint>
#include <string_view>

namespace playtest {

enum class FileStep : uint8_t { kWrite, kFsync, kRename };
inline constexpr FileStep kFileSteps[] = {FileStep::kWrite, FileStep::kFsync, FileStep::kRename};
std::string_view FileStepName(FileStep step);

struct FileCallCounts {
  int32_t writes = 0;
  int32_t fsyncs = 0;
  int32_t renames = 0;
  // The fsyncs made before the first rename; the later ones flush a file
  // already in place.
  int32_t fsyncsBeforeRename = -1;
  int32_t Of(FileStep step) const;
  // Whether the index-th call of the step comes after the first rename.
  bool AfterRename(FileStep step, int32_t index) const;
};

// From now on the calls are counted (and carried out).
void CountFileCalls();
FileCallCounts CountedFileCalls();
// From now on the index-th call (from 0) of that step fails as a full disk,
// an I/O error or a rename across devices would; the others are carried out.
void FailFileCall(FileStep step, int32_t index);
// The real system calls again.
void RestoreFileCalls();

}  // namespace playtest
