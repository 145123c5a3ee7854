#include "platform/pictures/gif_decoder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kTypeGiff = 0x47494666;  // 'GIFf'
constexpr int kMaxCodes = 4096;

// The most pixels an LZW stream can hold per byte. A code of c bits names a
// string of at most 2^c pixels (each table entry is one pixel longer than an
// older one, and a c-bit code can only reach 2^c entries); 2^c / c is largest
// at the 12-bit limit, 4096 pixels per 12 bits: 8192 / 3 pixels per byte.
constexpr uint64_t kLzwPixelsPerThreeBytes = 8192;

// True when bytes of compressed data could hold the whole frame. A frame they
// cannot fill is refused before its world is made: a tiny file claiming a
// picture of tens of megapixels is damaged, and even the flattest real
// picture stays within the bound.
bool LzwCanFill(uint64_t pixels, uint64_t bytes) {
  return pixels * 3 <= kLzwPixelsPerThreeBytes * bytes;
}

// Hands finished rows to the canvas, in interlaced order when asked.
class GifRowWriter {
 public:
  GifRowWriter(PictureCanvas& canvas, int32_t height, bool interlaced)
      : canvas_(canvas), height_(height), interlaced_(interlaced) {}

  PlatError Store(const uint8_t* row) {
    if (written_ >= height_) return kPlatErrBadPicture;
    if (written_ > 0) Advance();
    canvas_.StoreIndexedRow(row_, row);
    ++written_;
    return kPlatErrNone;
  }

 private:
  void Advance() {
    if (!interlaced_) {
      ++row_;
      return;
    }
    static constexpr int32_t kStep[4] = {8, 8, 4, 2};
    static constexpr int32_t kStart[4] = {0, 4, 2, 1};
    row_ += kStep[pass_];
    // Passes that would start past the last row are skipped altogether.
    while (row_ >= height_ && pass_ < 3) row_ = kStart[++pass_];
  }

  PictureCanvas& canvas_;
  int32_t height_;
  bool interlaced_;
  int32_t written_ = 0;
  int32_t row_ = 0;
  int pass_ = 0;
};

// The decoder's tables and the code reader over the data sub-blocks.
struct LzwState {
  uint16_t prefix[kMaxCodes];
  uint8_t suffix[kMaxCodes];
  uint8_t stack[kMaxCodes + 1];
  uint8_t block[255];
  uint32_t blockLeft = 0;
  uint32_t blockPos = 0;
  uint32_t bitBuffer = 0;
  uint32_t bitCount = 0;
};

PlatError NextCode(PictureInput& input, LzwState& s, uint32_t codeSize, uint32_t& code) {
  while (s.bitCount < codeSize) {
    if (s.blockLeft == 0) {
      uint8_t length;
      if (PlatError e = input.Read(&length, 1)) return e;
      // The block terminator before the end code: the data was cut.
      if (length == 0) return kPlatErrBadPicture;
      if (PlatError e = input.Read(s.block, length)) return e;
      s.blockLeft = length;
      s.blockPos = 0;
    }
    s.bitBuffer |= uint32_t(s.block[s.blockPos++]) << s.bitCount;
    s.bitCount += 8;
    --s.blockLeft;
  }
  code = s.bitBuffer & ((1u << codeSize) - 1);
  s.bitBuffer >>= codeSize;
  s.bitCount -= codeSize;
  return kPlatErrNone;
}

PlatError DecodeLzw(PictureInput& input, GifRowWriter& rows, uint8_t* row, uint32_t width) {
  uint8_t minimum;
  if (PlatError e = input.Read(&minimum, 1)) return e;
  if (minimum < 2 || minimum > 9) return kPlatErrNotPicture;
  std::unique_ptr<LzwState> state(new (std::nothrow) LzwState());
  if (!state) return kPlatErrNoMemory;
  LzwState& s = *state;

  const uint32_t clear = 1u << minimum, end = clear + 1, firstFree = clear + 2;
  uint32_t codeSize = minimum + 1, nextFree = firstFree, topSlot = 1u << (minimum + 1);
  bool haveOld = false;  // no previous code until the first pixel code
  uint32_t oldCode = 0;
  uint8_t firstChar = 0;
  uint32_t badCodes = 0;
  uint32_t x = 0;

  auto put = [&](uint8_t value) -> PlatError {
    row[x++] = value;
    if (x == width) {
      x = 0;
      return rows.Store(row);
    }
    return kPlatErrNone;
  };

  for (;;) {
    uint32_t code;
    if (PlatError e = NextCode(input, s, codeSize, code)) return e;
    if (code == end) break;
    if (code == clear) {
      codeSize = minimum + 1, nextFree = firstFree, topSlot = 1u << (minimum + 1);
      do {
        if (PlatError e = NextCode(input, s, codeSize, code)) return e;
      } while (code == clear);
      if (code == end) break;
      haveOld = false;
    }
    if (!haveOld) {
      // The first code of a stream, after a clear code or without one.
      if (code >= nextFree) code = 0;
      if (PlatError e = put(uint8_t(code))) return e;
      oldCode = code, firstChar = uint8_t(code), haveOld = true;
      continue;
    }
    uint32_t read = code;
    uint32_t sp = 0;
    if (code >= nextFree) {
      if (code > nextFree) ++badCodes;
      s.stack[sp++] = firstChar;
      code = oldCode;
    }
    while (code >= firstFree) {
      // A chain longer than the table can only come from damaged codes.
      if (sp >= kMaxCodes) return kPlatErrNotPicture;
      s.stack[sp++] = s.suffix[code];
      code = s.prefix[code];
    }
    firstChar = uint8_t(code);
    s.stack[sp++] = firstChar;
    if (nextFree < kMaxCodes) {
      s.prefix[nextFree] = uint16_t(oldCode);
      s.suffix[nextFree] = firstChar;
      ++nextFree;
      if (nextFree >= topSlot && codeSize < 12) {
        topSlot <<= 1;
        ++codeSize;
      }
    }
    oldCode = read < kMaxCodes ? read : 0;
    while (sp > 0)
      if (PlatError e = put(s.stack[--sp])) return e;
  }
  // A part-filled last row keeps the previous row's bytes in its unfilled end.
  if (x > 0)
    if (PlatError e = rows.Store(row)) return e;
  return badCodes ? kPlatErrNotPicture : kPlatErrNone;
}

PlatError ReadColorTable(PictureInput& input, uint32_t entries, PictureColor* colors) {
  uint8_t rgb[256 * 3];
  if (PlatError e = input.Read(rgb, entries * 3)) return e;
  for (uint32_t i = 0; i < entries; ++i)
    colors[i] = PictureColor{255, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  return kPlatErrNone;
}

}  // namespace

bool PlatIsGif(const uint8_t* data, uint32_t size) {
  return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

PlatError DecodeGif(PictureInput& input, PictureCanvas& canvas, PictureFacts& facts) {
  uint8_t signature[6];
  if (PlatError e = input.Read(signature, 6)) return e;
  if (!PlatIsGif(signature, 6)) return kPlatErrNotPicture;
  bool version89 = signature[4] == '9';

  uint8_t screen[7];
  if (PlatError e = input.Read(screen, 7)) return e;
  // Entries a table does not give are opaque black.
  PictureColor global[256], local[256];
  std::fill(global, global + 256, PictureColor{255, 0, 0, 0});
  std::fill(local, local + 256, PictureColor{255, 0, 0, 0});
  bool hasGlobal = screen[4] & 0x80;
  if (hasGlobal)
    if (PlatError e = ReadColorTable(input, 2u << (screen[4] & 7), global)) return e;
  uint8_t background = screen[5];

  // Extensions up to the first image descriptor; the last graphic control
  // extension decides the transparent colour.
  bool extensionTransparent = false;
  uint8_t extensionIndex = 0;
  uint8_t image[9];
  for (;;) {
    uint8_t introducer;
    if (PlatError e = input.Read(&introducer, 1)) return e;
    if (introducer == ',') {
      if (PlatError e = input.Read(image, 9)) return e;
      break;
    }
    if (introducer != '!') continue;
    uint8_t label;
    if (PlatError e = input.Read(&label, 1)) return e;
    if (label == 0xF9) {
      uint8_t size;
      if (PlatError e = input.Read(&size, 1)) return e;
      uint8_t block[256];
      if (PlatError e = input.Read(block, uint32_t{size} + 1)) return e;
      if (size >= 4) {
        extensionTransparent = block[0] & 1;
        extensionIndex = block[3];
      }
      continue;
    }
    for (;;) {
      uint8_t size;
      if (PlatError e = input.Read(&size, 1)) return e;
      if (size == 0) break;
      if (PlatError e = input.Skip(size)) return e;
    }
  }

  int32_t left = PictureLe16(image), top = PictureLe16(image + 2);
  int32_t width = PictureLe16(image + 4), height = PictureLe16(image + 6);
  bool hasLocal = image[8] & 0x80;
  bool interlaced = image[8] & 0x40;
  if (hasLocal)
    if (PlatError e = ReadColorTable(input, 2u << (image[8] & 7), local)) return e;
  if (!hasLocal && !hasGlobal) return kPlatErrNotPicture;
  if (!PictureSizeAllowed(width, height)) return kPlatErrBadPicture;
  if (!LzwCanFill(uint64_t(width) * uint64_t(height), input.Remaining())) return kPlatErrBadPicture;
  PictureColor* colors = hasLocal ? local : global;

  if (version89 && (extensionTransparent || hasGlobal)) {
    uint8_t index = extensionTransparent ? extensionIndex : background;
    colors[index].alpha = 0;
    facts.transparentIndex = index;
  }
  if (PlatError e = canvas.MakeWorld(PictureBounds{left, top, left + width, top + height},
                                     kPictureIndexed, colors))
    return e;
  facts.fileType = kTypeGiff;
  facts.interlaced = interlaced;

  PictureBytes row;
  if (!row.Allocate(uint64_t(width))) return kPlatErrNoMemory;
  GifRowWriter rows(canvas, height, interlaced);
  return DecodeLzw(input, rows, row.data(), uint32_t(width));
}
