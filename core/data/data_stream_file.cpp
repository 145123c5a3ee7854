// The file back end of DataStream, over the platform file layer.
#include "core/data/data_stream.h"

// The platform file layer is not linked into the engine yet: every file
// operation fails as an unhandled request, so streams work from memory only.
int32_t DataStream::FileOpen(bool) { return kPlatErrUnhandled; }
int32_t DataStream::FileCreate() { return kPlatErrUnhandled; }
int32_t DataStream::FileClose() {
  file_ = nullptr;
  return 0;
}
int32_t DataStream::FileRead(uint8_t*, uint32_t) { return kPlatErrUnhandled; }
int32_t DataStream::FileWrite(const uint8_t*, uint32_t) { return kPlatErrUnhandled; }
int32_t DataStream::FileGetSize(uint32_t& size) {
  size = 0;
  return kPlatErrUnhandled;
}
int32_t DataStream::FileSetSize(uint32_t) { return kPlatErrUnhandled; }
int32_t DataStream::FileGetPosition(uint32_t& position) {
  position = 0;
  return kPlatErrUnhandled;
}
int32_t DataStream::FileSetPosition(uint32_t) { return kPlatErrUnhandled; }
int32_t DataStream::FileFlush() { return kPlatErrUnhandled; }
void DataStream::ReleaseDirectory() {}
bool DataStream::PathExists() const { return false; }
