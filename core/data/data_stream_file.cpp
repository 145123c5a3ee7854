// The file back end of DataStream, over the platform file layer.
#include "core/data/data_stream.h"

#include <cstring>

#include "core/data/data_path.h"
#include "platform/files/plat_files.h"

int32_t DataStream::FileOpen(bool write) {
  // Cleared first, so that FileClose finds nothing to close unless the call below stores a handle.
  file_ = nullptr;
  return PlatOpenFile(directory_, path_.c_str(), write ? PlatAccess::kReadWrite : PlatAccess::kRead, &file_);
}

int32_t DataStream::FileCreate() {
  // The file layer creates one component inside a folder: the path's folder
  // is opened as a reference and the file made in it.
  std::string folder, name;
  SplitFolderAndFile(folder, name, path_);
  // The copy into info.name below has no bound of its own, so the length check must come before
  // it.
  if (name.empty() || name.size() > kPlatMaxName) return kPlatErrBadName;
  // A path without a folder part is created directly in directory_. Otherwise this is replaced by
  // a reference opened just for the creation.
  PlatDirRef where = directory_;
  if (!folder.empty()) {
    const PlatError rc = PlatOpenDirRef(directory_, folder.c_str(), &where);
    if (rc != 0) return rc;
  }
  PlatFileInfo info{};
  std::memcpy(info.name, name.data(), name.size());
  info.readable = 1;
  info.writable = 1;
  const PlatError rc = PlatCreateFile(where, &info);
  // Only the reference opened above is closed here; directory_ stays open for the stream's later
  // calls.
  if (where != directory_) PlatCloseDirRef(where);
  return rc;
}

int32_t DataStream::FileClose() {
  if (file_ == nullptr) return 0;
  const PlatError rc = PlatCloseFile(file_);
  // The handle is forgotten even when closing failed, so a second call returns 0 and does not
  // close it again.
  file_ = nullptr;
  return rc;
}

int32_t DataStream::FileRead(uint8_t* dst, uint32_t count) { return PlatReadFile(file_, count, dst); }

int32_t DataStream::FileWrite(const uint8_t* src, uint32_t count) { return PlatWriteFile(file_, count, src); }

int32_t DataStream::FileGetSize(uint32_t& size) { return PlatGetFileSize(file_, &size); }

int32_t DataStream::FileSetSize(uint32_t size) { return PlatSetFileSize(file_, size); }

int32_t DataStream::FileGetPosition(uint32_t& position) { return PlatGetFilePosition(file_, &position); }

int32_t DataStream::FileSetPosition(uint32_t position) { return PlatSetFilePosition(file_, position); }

int32_t DataStream::FileFlush() { return PlatFlushFile(file_); }

void DataStream::ReleaseDirectory() {
  if (ownsDirectory_) PlatCloseDirRef(directory_);
  // With the flag cleared, a repeated call cannot close the reference twice.
  ownsDirectory_ = false;
  directory_ = 0;
}

bool DataStream::PathExists() const { return PlatGetFileInfo(0, path_.c_str(), nullptr, PlatArchiveView::kAsFile) == 0; }
