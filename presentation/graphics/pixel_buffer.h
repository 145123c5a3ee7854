#pragma once
// An off-screen picture: width x height pixels of 2, 3 or 4 bytes in one
// movable block, rows without padding, plus a lock state. A buffer either owns
// its block or is a view that borrows a rectangle of another buffer's pixels.
#include <cstdint>
#include <string>

#include "core/data/movable_block.h"
#include "platform/memory/plat_memory.h"
#include "presentation/graphics/int_rect.h"

// The three formats that decoded pictures receive (the back buffer uses the first).
inline constexpr uint32_t kPixelFormatOpaque24 = 0x43;
inline constexpr uint32_t kPixelFormatKeyed24 = 0x63;
inline constexpr uint32_t kPixelFormatAlpha32 = 0x54;

// Bits of PixelBuffer::state.
inline constexpr uint32_t kPixelBufferValid = 1;      // size and format usable, rowBytes computed
inline constexpr uint32_t kPixelBufferAllocated = 2;  // the buffer has pixels
inline constexpr uint32_t kPixelBufferLocked = 4;     // pixels is valid

// Status of the operations that make a buffer, derived from the state alone.
inline constexpr int kPixelStatusOk = 0;
inline constexpr int kPixelStatusInvalid = 1;   // bad size or format, or nothing decoded
inline constexpr int kPixelStatusNoPixels = 2;  // valid, but no memory (or past the size limits)
inline constexpr int kPixelStatusNoFile = -1;   // the loaders: no file or no scratch data

// The largest picture: a side of at most 16384 pixels and at most 64 Mpixels.
inline constexpr int32_t kPixelBufferMaxSide = 16384;
inline constexpr int64_t kPixelBufferMaxPixels = int64_t{64} << 20;

// Bytes held by the pixels that buffers allocated for themselves.
extern int64_t gPixelBufferBytes;

struct PlatPixelMapInfo;

// How StoreDecodedPixels converts: through the faster rows of the common
// layouts, or pixel by pixel for every layout (the same bytes either way).
enum class PixelConversion : uint8_t { kFast, kGeneral };

// Whether CopyRect copies the pixels or makes a view that shares them.
enum class CopyRectMode : uint8_t { kView, kCopy };

class PixelBuffer {
 public:
  PixelBuffer() = default;
  ~PixelBuffer();
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  // Makes the buffer a new zeroed picture of the size and format, locked.
  // Whatever the buffer held before is released first. The picture decoder
  // uses it too, then converts the decoded rows into the pixels.
  int Allocate(int32_t w, int32_t h, uint32_t fmt);
  // Unlocks and frees owned pixels; the buffer becomes empty.
  void Release();
  void Lock();
  void Unlock();
  uint8_t* GetPixels() const { return pixels; }
  int32_t GetHeight() const { return height; }
  // Zeroes every pixel when locked; nothing otherwise.
  void ClearPixels();

  // Makes this buffer a picture of the rectangle of the source: an owned copy
  // in the source's format, or a view of the source's memory (usable while the
  // source exists and stays locked). The rectangle is clamped to the source;
  // a source without pixels gives a buffer without pixels.
  int CopyRect(const PixelBuffer& source, const IntRect& rect, CopyRectMode mode);
  // An owned copy of the whole source.
  int CopyFrom(const PixelBuffer& source);

  // Picture decoding and loading (picture_loading.h). DecodePicture makes the
  // buffer the picture whose file bytes fill the handle; StoreDecodedPixels
  // makes the pixels of a locked, decoded world in the width, height and
  // format already set; LoadFile reads a picture file relative to the program
  // folder, trying the other extensions when it is missing (-1: no file);
  // LoadFromScratchBuffer decodes the scratch buffer's bytes (-1: none).
  // Each returns the status.
  int DecodePicture(PlatHandle handle);
  int StoreDecodedPixels(const PlatPixelMapInfo& info, PixelConversion conversion = PixelConversion::kFast);
  int LoadFile(const std::string& path);
  int LoadFromScratchBuffer();

  // The status derived from state.
  int GetStatus() const;
  uint32_t GetBytesPerPixel() const { return format & 7; }
  // Whether the buffer's format and size make a usable picture.
  static bool IsValidShape(int32_t w, int32_t h, uint32_t fmt);

  // Callers read width, format and rowBytes directly.
  int32_t width = 0;
  int32_t height = 0;
  uint32_t format = 0;
  uint32_t rowBytes = 0;
  MovableBlock block;
  uint8_t* pixels = nullptr;
  uint8_t ownsPixels = 0;
  uint32_t state = 0;

 private:
  // Whether the source's pixels lie in memory this buffer owns.
  bool SharesMemoryWith(const PixelBuffer& source) const;
  int CopyRectDirect(const PixelBuffer& source, const IntRect& rect, CopyRectMode mode);

  // A view's first pixel, so that a view unlocked and locked again finds it.
  uint8_t* viewPixels_ = nullptr;
  // The bytes counted in gPixelBufferBytes for the owned pixels: height x
  // rowBytes when they were allocated, kept apart so that a caller who sets
  // the public fields before the next making operation cannot skew the count.
  int64_t ownedBytes_ = 0;
};
