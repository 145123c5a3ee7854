/*
 * Builds archive bytes in memory and wraps bytes in a stream a DataArchive can be made from.
 * ArchiveOf writes a name table, then one folder entry per member, then the members' data, going
 * back to fill in each data offset once it is known. MemoryStream copies its bytes, so the
 * caller's string need not outlive the stream.
 */
#pragma once
// The packed archive the fuzz targets wrap their input in: one folder per
// member, each holding that member, so a reader finds the input where it looks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/data/data_stream.h"
#include "core/data/movable_block.h"

namespace fuzzarchive {

struct Member {
  std::string folder;  // "" for the root
  std::string name;
  std::string bytes;
};

// High byte first, as in Put32.
inline void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

inline void Put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

// A packed archive of one folder per member, each holding that member.
inline std::string ArchiveOf(const std::vector<Member>& members) {
  // All folder names come before all member names, so with n members, folder i has name index i
  // and its file n + i.
  std::vector<std::string> names;
  for (const Member& m : members) names.push_back(m.folder);
  for (const Member& m : members) names.push_back(m.name);
  std::string out;
  Put16(out, static_cast<uint32_t>(names.size()));
  for (const std::string& name : names) {
    // The length is a single byte, so a name must not exceed 255 bytes.
    out.push_back(static_cast<char>(name.size()));
    for (size_t j = 0; j < name.size(); ++j) {
      // Each byte is stored less its 1-based position, wrapping at 8 bits: "f.z" is written as
      // "e,w".
      out.push_back(static_cast<char>(static_cast<uint8_t>(name[j]) - static_cast<uint8_t>(j + 1)));
    }
  }
  while (out.size() % 4 != 0) out.push_back('\0');
  Put16(out, static_cast<uint32_t>(members.size()));
  std::vector<size_t> offsetAt;
  for (size_t i = 0; i < members.size(); ++i) {
    Put16(out, static_cast<uint32_t>(i));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(members.size() + i));
    // Remembers where the zero placeholder stands, for the data loop to overwrite.
    offsetAt.push_back(out.size());
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(members[i].bytes.size()));
  }
  for (size_t i = 0; i < members.size(); ++i) {
    while (out.size() % 4 != 0) out.push_back('\0');
    // Offsets count 4-byte units, hence the padding before each member. For a single
    // "events/defs", "f.zet" the names end at byte 20 and the folder entry at 36, so the offset is
    // 9.
    const uint32_t units = static_cast<uint32_t>(out.size() / 4);
    for (int k = 0; k < 4; ++k) out[offsetAt[i] + static_cast<size_t>(k)] = static_cast<char>(units >> (24 - 8 * k));
    out += members[i].bytes;
  }
  return out;
}

inline std::unique_ptr<DataStream> MemoryStream(const std::string& bytes) {
  auto stream = std::make_unique<DataStream>();
  // Empty input leaves the stream with no block attached.
  if (!bytes.empty()) {
    MovableBlock block(bytes.size());
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(block.Lock()));
    block.Unlock();
    stream->AttachBlock(block, BlockOwnership::kTake);
  }
  return stream;
}

}  // namespace fuzzarchive
