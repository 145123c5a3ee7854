/*
 * Makes the records and bytes that the file layer's tests feed in, and reads streams back for
 * comparison. A creation record starts zeroed with just name, size and access set, so a test adds
 * further flags itself. Archives are laid out as plain strings with big-endian numbers, so a test
 * can patch the finished bytes or falsify single header fields.
 */
#include "tests/platform_files/files_test_support.h"

#include <algorithm>
#include <cstring>

namespace filestest {

PlatFileInfo InfoNamed(const std::string& name, uint32_t size) {
  PlatFileInfo info;
  std::memset(&info, 0, sizeof info);
  std::strncpy(info.name, name.c_str(), kPlatMaxName);
  info.readable = 1;
  info.writable = 1;
  info.size = size;
  return info;
}

std::string U32(uint32_t v) {
  std::string s(4, '\0');
  s[0] = static_cast<char>(v >> 24);
  s[1] = static_cast<char>(v >> 16);
  s[2] = static_cast<char>(v >> 8);
  s[3] = static_cast<char>(v);
  return s;
}

// One entry holding one byte gives dataStart 20 + 80 = 100 and an archive of 101 bytes. The header
// overrides change what the header claims, not where the bytes lie.
std::string ChnkBuilder::Build() const {
  uint32_t slotCount = slots ? slots : static_cast<uint32_t>(entries.size());
  uint32_t table = 20;
  uint32_t dataStart = table + 80 * slotCount;
  std::string out = "CHNK";
  out += U32(static_cast<uint32_t>(headerSize >= 0 ? headerSize : 20));
  out += U32(static_cast<uint32_t>(tableOffset >= 0 ? tableOffset : table));
  out += U32(static_cast<uint32_t>(entrySize >= 0 ? entrySize : 80));
  out += U32(static_cast<uint32_t>(count >= 0 ? count : slotCount));
  std::string data;
  for (uint32_t i = 0; i < slotCount; ++i) {
    std::string slot(80, '\0');
    if (i < entries.size()) {
      const ChnkEntry& e = entries[i];
      std::memcpy(slot.data(), e.name.data(), std::min<size_t>(e.name.size(), 64));
      uint32_t offset = e.offset >= 0 ? static_cast<uint32_t>(e.offset)
                                      : (e.data.empty() ? 0 : dataStart + static_cast<uint32_t>(data.size()));
      uint32_t size = e.size >= 0 ? static_cast<uint32_t>(e.size) : static_cast<uint32_t>(e.data.size());
      slot.replace(64, 4, U32(e.flags));
      slot.replace(68, 4, U32(offset));
      slot.replace(72, 4, U32(size));
      slot.replace(76, 4, U32(e.type));
      // Data with an offset of its own is not appended, so it does not shift the entries after it.
      if (e.offset < 0) data += e.data;
    }
    out += slot;
  }
  return out + data;
}

std::string ReadAll(PlatStream* stream) {
  uint32_t size = 0;
  PlatGetFileSize(stream, &size);
  std::string out(size, '\0');
  uint32_t saved = 0;
  PlatGetFilePosition(stream, &saved);
  PlatSetFilePosition(stream, 0);
  // The marker makes a failed read show up in the caller's comparison.
  if (PlatReadFile(stream, size, out.data()) != kPlatErrNone) out = "<read failed>";
  PlatSetFilePosition(stream, saved);
  return out;
}

}  // namespace filestest
