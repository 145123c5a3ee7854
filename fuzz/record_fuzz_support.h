#pragma once
// What the record fuzz targets share: the input becomes a member of a packed
// archive in the folder its reader walks, the archive is mounted as the
// scenario's, the reader runs, and everything it made is released.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_archive.h"
#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "core/data/data_stream.h"
#include "core/data/movable_block.h"
#include "core/locations/location.h"
#include "core/records/record_lists.h"

namespace recordfuzz {

inline constexpr size_t kMaxInput = size_t{1} << 20;

using fuzzarchive::ArchiveOf;
using fuzzarchive::Member;
using fuzzarchive::MemoryStream;
using fuzzarchive::Put16;
using fuzzarchive::Put32;

// Mounts the members as the scenario's archive; preference files named by
// any title read go where none can exist.
inline void MountScenario(const std::vector<Member>& members) {
  setenv("XDG_CONFIG_HOME", "/nonexistent/kq-fuzz", 1);
  SetScenarioArchive(std::make_unique<DataArchive>(MemoryStream(ArchiveOf(members))));
}

inline void ReleaseAll() {
  SetCurrentLocation(nullptr);
  ClearAllRecordLists();
  RemoveScenarioArchive();
}

inline std::string InputOf(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace recordfuzz
