#include "core/saves/safe_file_write.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/data/data_path.h"
#include "platform/files/plat_file_names.h"

namespace {

// Large files go out in pieces, so that a full disk stops the write early.
constexpr size_t kWritePiece = 64 * 1024;

PlatError WriteAll(PlatStream* stream, std::span<const uint8_t> bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const size_t piece = std::min(kWritePiece, bytes.size() - done);
    const PlatError rc = PlatWriteFile(stream, static_cast<uint32_t>(piece), bytes.data() + done);
    if (rc != kPlatErrNone) return rc;
    done += piece;
  }
  return kPlatErrNone;
}

PlatError WriteTemporary(PlatDirRef folder, const std::string& tempName, std::span<const uint8_t> bytes) {
  PlatFileInfo info{};
  std::memcpy(info.name, tempName.data(), tempName.size());
  info.readable = 1;
  info.writable = 1;
  // Written through the descriptor it was made with: a link put at its name
  // meanwhile cannot lead the save to another file.
  PlatStream* stream = nullptr;
  PlatError rc = PlatCreateFileStream(folder, &info, &stream);
  if (rc != kPlatErrNone) return rc;
  rc = WriteAll(stream, bytes);
  if (rc == kPlatErrNone) rc = PlatFlushFile(stream);
  const PlatError closed = PlatCloseFile(stream);
  return rc != kPlatErrNone ? rc : closed;
}

// "<name>.tmp", unless that is longer than a name on disk may be (a name of
// 252 to 255 bytes): then a hidden name of its own, made from the name, so
// that a stale one an interrupted save left is still found and removed.
std::string TemporaryNameOf(const std::string& name) {
  const std::string plain = name + ".tmp";
  if (PlatDataNameToDisk(plain).size() <= kPlatMaxName) return plain;
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char c : name) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 1099511628211ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string temp = ".save-";
  for (int shift = 60; shift >= 0; shift -= 4) temp += kHex[(hash >> shift) & 0xF];
  return temp + ".tmp";
}

}  // namespace

PlatError WriteFileSafely(PlatDirRef directory, std::string_view path, std::span<const uint8_t> bytes) {
  std::string folderPath, name;
  SplitFolderAndFile(folderPath, name, std::string(path));
  if (name.empty() || PlatDataNameToDisk(name).size() > kPlatMaxName) return kPlatErrBadName;
  const std::string tempName = TemporaryNameOf(name);
  PlatDirRef folder = directory;
  if (!folderPath.empty()) {
    const PlatError rc = PlatOpenDirRef(directory, folderPath.c_str(), &folder);
    if (rc != kPlatErrNone) return rc;
  }
  // Whatever an earlier crash (or anyone) left at the temporary name goes:
  // a file, or a link wherever it leads, even nowhere or out of the folder.
  // The name itself is removed, never what a link leads to; a folder there
  // goes only when empty, and then the create below says why not.
  PlatDeleteFile(folder, tempName.c_str());
  PlatError rc = WriteTemporary(folder, tempName, bytes);
  if (rc == kPlatErrNone) rc = PlatRenameFile(folder, tempName.c_str(), name.c_str());
  if (rc == kPlatErrNone) {
    // Best effort: the new file is in place already.
    PlatFlushFolder(folder, nullptr);
  } else {
    PlatDeleteFile(folder, tempName.c_str());
  }
  if (folder != directory) PlatCloseDirRef(folder);
  return rc;
}
