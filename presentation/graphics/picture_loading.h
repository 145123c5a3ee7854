#pragma once
// Turning picture files into PixelBuffers: the file's bytes in a platform
// handle are decoded by the platform's picture readers into an offscreen
// world, scanned for transparency to choose one of the three picture formats,
// and converted into the buffer. Loading by name tries the extensions png,
// gif, bmp, jpg and pct in turn; pictures from memory go through one shared
// scratch buffer.
//
// PixelBuffer::DecodePicture, StoreDecodedPixels, LoadFile and
// LoadFromScratchBuffer are defined here; each forwards to the PixelBuffer...
// function of its name, which takes the buffer it fills as its first argument.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/graphics/plat_picture_load.h"
#include "platform/memory/plat_memory.h"
#include "presentation/graphics/pixel_buffer.h"

struct PlatPort;

// Bit of gPictureLoadFlags: scan decoded pictures for transparency. Set at
// start-up; callers that load pictures which must stay opaque clear it around
// the load.
inline constexpr uint32_t kPictureLoadScanTransparency = 2;
extern uint32_t gPictureLoadFlags;

// The shared scratch buffer for picture bytes, and its recorded size (0 when
// there is none). The recorded size is always the size of the handle.
extern PlatHandle gScratchBuffer;
extern uint32_t gScratchBufferSize;
// The bytes of the last reservation: decoding the scratch buffer reads only
// these, never what an earlier, longer picture left behind them.
extern uint32_t gScratchDataSize;
// Decoding a scratch buffer larger than this frees it afterwards.
inline constexpr uint32_t kScratchBufferKeepLimit = 0x100000;

// The transparency scans over a locked world's description; each only sets
// the flags, and stops at the first partly transparent pixel. A 4-byte world
// without an alpha channel has opaque pixels.
void ScanPixels32Transparency(const PlatPixelMapInfo& info, bool* transparent, bool* partial);
void ScanPixels16Transparency(const PlatPixelMapInfo& info, bool* transparent, bool* partial);
void ScanPaletteTransparency(const PlatPixelMapInfo& info, bool* transparent, bool* partial);
void ScanMaskTransparency(const PlatPixelMapInfo& info, bool* transparent, bool* partial);

// Decodes the picture file held in the handle into the buffer. Returns the
// buffer's status; a file no reader accepts leaves the buffer as it was. A
// JPEG picture decoded into an empty buffer skips the world: its rows go
// straight into the buffer, with the same pixels and format.
int PixelBufferDecodePicture(PixelBuffer& buffer, PlatHandle handle);
// The second half of decoding: locks a decoded world and its mask world (null
// allowed), chooses the format by the transparency scan, converts the pixels
// into the buffer and unlocks them. The worlds stay the caller's.
int PixelBufferStoreWorld(PixelBuffer& buffer, PlatPort* world, PlatPort* maskWorld);
// Makes the buffer's pixels from a locked world, in the format, width and
// height already set in the buffer. 8-bit worlds go through their colour
// table, direct-colour worlds through their channel description; the mask (when
// the description has one) limits each pixel's alpha. In the keyed format every
// pixel whose alpha is 0 becomes white. The common layouts have faster rows
// that give the same bytes; kGeneral converts every layout pixel by pixel.
int PixelBufferStoreDecodedPixels(PixelBuffer& buffer, const PlatPixelMapInfo& info,
                                  PixelConversion conversion = PixelConversion::kFast);

// The largest picture file read (64 MiB, as for sounds): far above any
// scenario's pictures, and a larger file is refused before any of it is read,
// so that its size alone cannot claim the memory.
inline constexpr uint32_t kMaxPictureFileBytes = uint32_t{64} << 20;

// Reads a picture file relative to the program folder, trying the other
// extensions when it is missing. A path with a "." or ".." segment, a '\\' or a
// drive letter is refused as missing, and so is a file above the cap. Returns -1 when no file could be read,
// else the status of the decoding.
int PixelBufferLoadFile(PixelBuffer& buffer, const std::string& path);
// Decodes the bytes in the scratch buffer; -1 when there are none.
int PixelBufferLoadFromScratchBuffer(PixelBuffer& buffer);

// New buffers made by the loaders above, or null when the status is not 0;
// the status is reported when asked (2: no memory).
PixelBuffer* LoadPictureFile(const std::string& path, int* status = nullptr);
PixelBuffer* LoadPictureFromScratchBuffer(int* status = nullptr);
PixelBuffer* LoadPictureFromMemory(const void* bytes, size_t size, int* status = nullptr);

// Makes the scratch buffer ready for size bytes, locked, and returns its data;
// null (and no scratch buffer) when memory runs out or size is 0. A buffer of
// size to 2 x size bytes is kept as it is.
uint8_t* ReserveScratchBuffer(uint32_t size);
void FreeScratchBuffer();
