#pragma once
// The front door of picture decoding: recognising a picture file held in a
// handle, the byte reader that the format readers read it through, the records
// that travel with a decoded picture, the description of a locked world
// through which callers read pixels, and the row stores the readers write with.
#include <cstdint>

#include "platform/graphics/plat_color_table.h"
#include "platform/graphics/plat_device_context.h"
#include "platform/graphics/plat_rect.h"
#include "platform/memory/plat_memory.h"
#include "platform/runtime/plat_error.h"

struct PlatPort;
struct PlatDIBBuffer;

// Four-character codes of the recognised formats (first character in the top byte).
inline constexpr uint32_t kPlatPictureTypeBmp = 0x424D5066;   // 'BMPf'
inline constexpr uint32_t kPlatPictureTypeGif = 0x47494666;   // 'GIFf'
inline constexpr uint32_t kPlatPictureTypeJpeg = 0x4A504547;  // 'JPEG'
inline constexpr uint32_t kPlatPictureTypePng = 0x504E4766;   // 'PNGf'
inline constexpr uint32_t kPlatPictureTypePict = 0x50494354;  // 'PICT'

// A byte reader over a picture file held in a handle (not owned).
struct PlatPictureSource {
  PlatHandle data;
  uint32_t size;      // bytes in the handle when the source was set up
  uint32_t position;  // offset of the next byte to read
};

// Transfer modes: how a decoded picture is meant to be drawn.
enum : uint32_t {
  kPlatTransferCopy = 0,         // plain copy
  kPlatTransferMask = 1,         // blend through the mask world
  kPlatTransferAlpha = 2,        // blend by the source's alpha channel
  kPlatTransferLevel = 3,        // blend with a constant level (low byte of value)
  kPlatTransferMaskLevel = 4,    // blend through the mask scaled by the level
  kPlatTransferKeyColor = 5,     // skip pixels of the key colour (value)
};

struct PlatTransferMode {
  uint32_t mode;
  uint32_t value;  // level (modes 3 and 4, low byte) or key (mode 5)
};

struct PlatPictureInfo {
  uint32_t fileType;  // one of the kPlatPictureType codes
  double gamma;
  PlatColor background;  // initially all 0xFF
  uint8_t hasBackground;
  uint8_t interlaced;
};

// The description of a world and its optional mask world, filled by
// PlatDescribePixels and, on request, by PlatLockWorldPixels.
struct PlatPixelMapInfo {
  uint32_t bytesPerPixel;  // 1, 2, 3 or 4
  uint32_t bitsPerPixel;   // 8 x bytesPerPixel
  uint32_t rowBytes;
  uint32_t maskRowBytes;  // 0 without a mask world
  PlatRect bounds;
  uint8_t* baseAddress;      // valid only while the world is locked
  uint8_t* maskBaseAddress;  // null without a mask world
  PlatDIBBuffer* dibBuffer;
  PlatPort* port;
  PlatDC* dc;               // only for ports with a drawing state
  PlatPort* drawingPort;    // the port again when it has a drawing state
  uint8_t channelSizes[4];  // alpha, red, green, blue
  uint8_t channelShifts[4];
  uint8_t channelMasks[4];
  uint16_t channelScales[4];
  const PlatColorTable* colorTable;  // 1-byte worlds only
  const uint8_t* inverseTable;       // 1-byte worlds only
};

void PlatInitTransferMode(PlatTransferMode* mode);  // {0, 0xFFFFFFFF}
void PlatInitPictureInfo(PlatPictureInfo* info);    // zero, background all 0xFF

// Copies count bytes at the source's position and advances it. When fewer
// remain, nothing is copied, the position stays and the result is
// kPlatErrBadPicture. A count of 0 always succeeds.
PlatError PlatReadPictureBytes(PlatPictureSource* source, void* destination, uint32_t count);

// The four-character code of the picture format the data holds, or 0: the
// first 16 bytes are offered to the BMP, GIF, JPEG (JFIF) and PNG recognisers
// in turn, then, for data of at least 612 bytes, the first 612 to the PICT one.
uint32_t PlatIdentifyPicture(PlatHandle data);
// The same over the first size bytes of the handle alone.
uint32_t PlatIdentifyPicturePrefix(PlatHandle data, uint32_t size);
// Decodes the picture file held in the handle (not changed, not owned) into a
// new world and, when outMask is given and the picture has transparency, a
// mask world; the caller disposes both with PlatDisposeWorld. Mode and info
// may be null. Returns 0, the reader's error, or kPlatErrNotPicture when no
// recogniser accepts the data (the outputs then keep their initial states).
PlatError PlatLoadPicture(PlatHandle data, PlatPort** outWorld, PlatPort** outMask, PlatTransferMode* mode,
                          PlatPictureInfo* info);
// The same over the first size bytes of the handle only (a handle that holds
// more than one file's bytes, such as a reused buffer).
PlatError PlatLoadPicturePrefix(PlatHandle data, uint32_t size, PlatPort** outWorld, PlatPort** outMask,
                                PlatTransferMode* mode, PlatPictureInfo* info);

// Clears the info and fills it for the world of the port and the mask world of
// the mask port (null allowed); true when the world is locked. Does not lock.
bool PlatDescribePixels(PlatPort* port, PlatPort* maskPort, PlatPixelMapInfo* info);
PlatRect* PlatGetWorldBounds(PlatPort* port, PlatRect* outRect);

// Row stores for the readers. Row counts from 0 at the top of the world; a row
// outside the world is ignored. When the world is not locked, they lock it and
// the mask world around the work (nothing is stored when that fails).
// Indexed worlds: width colour indices; the mask row gets each index's alpha.
void PlatStoreIndexedRow(PlatPort* port, PlatPort* maskPort, int32_t row, const uint8_t* indices);
// Direct-colour worlds: width entries {alpha, red, green, blue}. The alpha
// channel (or the unused top byte of a 4-byte format without one) becomes
// opaque; the mask row gets each entry's alpha.
void PlatStoreArgbRow(PlatPort* port, PlatPort* maskPort, int32_t row, const uint8_t* pixels);
