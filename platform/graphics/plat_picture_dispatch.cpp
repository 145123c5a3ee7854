// Recognising a picture file from its first bytes and handing it to the
// reader of its format.
#include <cstring>

#include "platform/graphics/plat_picture_load.h"
#include "platform/pictures/plat_picture_readers.h"

namespace {

// Enough for the BMP, GIF, JPEG and PNG tests. The PICT test gets the longer head below, so data
// of 16 to 611 bytes can still be one of those four but not a PICT.
constexpr uint32_t kHeadBytes = 16;
constexpr uint32_t kPictHeadBytes = 612;

using Reader = PlatError (*)(PlatPictureSource*, PlatPort**, PlatPort**, PlatTransferMode*, PlatPictureInfo*);

// Accepts two codes for each format but PICT. The 0 that stands for unrecognised data falls to the
// default and gives null.
Reader ReaderFor(uint32_t type) {
  switch (type) {
    case 0x424D5020:  // 'BMP ', the file type table's other code
    case kPlatPictureTypeBmp: return PlatReadBmp;
    case 0x47494620:  // 'GIF '
    case kPlatPictureTypeGif: return PlatReadGif;
    case 0x4A464946:  // 'JFIF'
    case kPlatPictureTypeJpeg: return PlatReadJpeg;
    case 0x504E4720:  // 'PNG '
    case kPlatPictureTypePng: return PlatReadPng;
    case kPlatPictureTypePict: return PlatReadPict;
    default: return nullptr;
  }
}

}  // namespace

namespace {

uint32_t IdentifyBytes(PlatHandle data, uint32_t size) {
  const uint8_t* bytes = PlatHandleData(data);
  if (!bytes || size < kHeadBytes) return 0;
  uint8_t head[kPictHeadBytes];
  std::memcpy(head, bytes, kHeadBytes);
  if (PlatIsBmp(head, kHeadBytes)) return kPlatPictureTypeBmp;
  if (PlatIsGif(head, kHeadBytes)) return kPlatPictureTypeGif;
  if (PlatIsJpeg(head, kHeadBytes)) return kPlatPictureTypeJpeg;
  if (PlatIsPng(head, kHeadBytes)) return kPlatPictureTypePng;
  if (size < kPictHeadBytes) return 0;
  // Copied again from the start, since head holds just the first 16 bytes so far.
  std::memcpy(head, bytes, kPictHeadBytes);
  if (PlatIsPict(head, kPictHeadBytes)) return kPlatPictureTypePict;
  return 0;
}

}  // namespace

uint32_t PlatIdentifyPicture(PlatHandle data) { return IdentifyBytes(data, PlatHandleSize(data)); }

uint32_t PlatIdentifyPicturePrefix(PlatHandle data, uint32_t size) {
  if (!data) return 0;
  // The prefix is capped at the handle's real size, so a caller's larger count cannot make the
  // tests read past the data.
  return IdentifyBytes(data, size < PlatHandleSize(data) ? size : PlatHandleSize(data));
}

PlatError PlatLoadPicture(PlatHandle data, PlatPort** outWorld, PlatPort** outMask, PlatTransferMode* mode,
                          PlatPictureInfo* info) {
  return PlatLoadPicturePrefix(data, PlatHandleSize(data), outWorld, outMask, mode, info);
}

PlatError PlatLoadPicturePrefix(PlatHandle data, uint32_t size, PlatPort** outWorld, PlatPort** outMask,
                                PlatTransferMode* mode, PlatPictureInfo* info) {
  // Outputs are reset before any check, so a caller sees null ports and default mode and info even
  // when the data is rejected.
  if (outWorld) *outWorld = nullptr;
  if (outMask) *outMask = nullptr;
  PlatInitTransferMode(mode);
  PlatInitPictureInfo(info);
  if (!outWorld || !data) return kPlatErrNotPicture;
  if (size > PlatHandleSize(data)) size = PlatHandleSize(data);
  // Identification works on a copy of the head and does not advance the source, so the reader
  // starts at byte 0.
  PlatPictureSource source{data, size, 0};
  const Reader reader = ReaderFor(IdentifyBytes(data, size));
  if (!reader) return kPlatErrNotPicture;
  return reader(&source, outWorld, outMask, mode, info);
}
