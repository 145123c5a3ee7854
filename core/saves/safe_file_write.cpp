#include "core/saves/safe_file_write.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/data/data_path.h"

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

}  // namespace

PlatError WriteFileSafely(PlatDirRef directory, std::string_view path, std::span<const uint8_t> bytes) {
  std::string folderPath, name;
  SplitFolderAndFile(folderPath, name, std::string(path));
  const std::string tempName = name + ".tmp";
  if (name.empty() || tempName.size() > kPlatMaxName) return kPlatErrBadName;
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
