#include "platform/pictures/pict_decoder.h"

#include <algorithm>

namespace {

constexpr uint32_t kTypePict = 0x50494354;  // 'PICT'

// Counts what was read, for the even alignment of version-2 opcodes.
class CountingInput {
 public:
  explicit CountingInput(PictureInput& input) : input_(input) {}
  PlatError Read(void* destination, uint32_t count) {
    PlatError e = input_.Read(destination, count);
    if (!e) position_ += count;
    return e;
  }
  PlatError Skip(uint64_t count) {
    PlatError e = input_.Skip(count);
    if (!e) position_ += count;
    return e;
  }
  PlatError U8(uint32_t& v) {
    uint8_t b;
    PlatError e = Read(&b, 1);
    v = b;
    return e;
  }
  PlatError U16(uint32_t& v) {
    uint8_t b[2];
    PlatError e = Read(b, 2);
    v = e ? 0 : PictureBe16(b);
    return e;
  }
  PlatError U32(uint32_t& v) {
    uint8_t b[4];
    PlatError e = Read(b, 4);
    v = e ? 0 : PictureBe32(b);
    return e;
  }
  uint64_t position() const { return position_; }

 private:
  PictureInput& input_;
  uint64_t position_ = 0;
};

// Rectangles are stored top, left, bottom, right as signed 16-bit values.
PlatError ReadRect(CountingInput& in, PictureBounds& r) {
  uint8_t b[8];
  if (PlatError e = in.Read(b, 8)) return e;
  r.top = int16_t(PictureBe16(b));
  r.left = int16_t(PictureBe16(b + 2));
  r.bottom = int16_t(PictureBe16(b + 4));
  r.right = int16_t(PictureBe16(b + 6));
  return kPlatErrNone;
}

struct PixMap {
  uint32_t rowBytes = 0;  // the row length (flag bits removed)
  bool isPixMap = false;  // false: a plain bitmap of 1 bit per pixel
  PictureBounds bounds{};
  uint32_t packType = 0;
  uint32_t pixelSize = 1;
  uint32_t componentCount = 1;
};

PlatError ReadPixMap(CountingInput& in, PixMap& pm, bool direct) {
  uint32_t rowBytes;
  if (PlatError e = in.U16(rowBytes)) return e;
  pm.rowBytes = rowBytes & 0x3FFF;
  if (PlatError e = ReadRect(in, pm.bounds)) return e;
  // Direct pixels always come as a pixel map; otherwise bit 15 tells a pixel
  // map from a plain bitmap, which has no further fields.
  pm.isPixMap = direct || (rowBytes & 0x8000);
  if (!pm.isPixMap) return kPlatErrNone;
  uint8_t f[36];
  if (PlatError e = in.Read(f, 36)) return e;
  pm.packType = PictureBe16(f + 2);
  pm.pixelSize = PictureBe16(f + 18);
  pm.componentCount = PictureBe16(f + 20);
  return kPlatErrNone;
}

// Reads a colour table into 256 colours by index: an entry's value field
// names its index, or its position does when bit 15 of the flags is set.
// Entries beyond 256 are read and dropped; missing indexes are black.
PlatError ReadColorTable(CountingInput& in, PictureColor* colors) {
  std::fill(colors, colors + 256, PictureColor{255, 0, 0, 0});
  uint32_t seed, flags, size;
  if (PlatError e = in.U32(seed)) return e;
  if (PlatError e = in.U16(flags)) return e;
  if (PlatError e = in.U16(size)) return e;
  for (uint32_t j = 0; j <= size; ++j) {
    uint8_t entry[8];
    if (PlatError e = in.Read(entry, 8)) return e;
    uint32_t index = (flags & 0x8000) ? j : PictureBe16(entry);
    if (j < 256 && index < 256)
      colors[index] = PictureColor{255, entry[2], entry[4], entry[6]};
  }
  return kPlatErrNone;
}

uint8_t Expand5(uint32_t v) {
  uint32_t c = v & 0x1F;
  return uint8_t((c << 3) | (c >> 2));
}

class PictReader {
 public:
  PictReader(PictureInput& input, PictureCanvas& canvas, PictureFacts& facts, PictUnpackFn unpack)
      : in_(input), canvas_(canvas), facts_(facts), unpack_(unpack) {}
  ~PictReader() {
    if (packed_) PlatFreeHandle(packed_);
  }

  PlatError Run();

 private:
  PlatError Skip(int32_t code);
  PlatError ReadPattern();
  PlatError ReadBits(uint32_t opcode);
  PlatError NewWorld(uint32_t format, const PictureColor* colors, bool fill);
  PlatError ReadRow(const PixMap& pm, bool packed, uint32_t& length);
  void DrawRow(const PixMap& pm, bool packed, uint32_t length, int32_t row,
               const PictureColor* colors, bool mapColors);

  CountingInput in_;
  PictureCanvas& canvas_;
  PictureFacts& facts_;
  PictUnpackFn unpack_;
  PictureBounds frame_{};
  int version_ = 1;
  PlatHandle packed_ = nullptr;  // the current packed, then unpacked, row
  PictureBytes rowBuffer_;        // an unpacked row read as it stands
  PictureBytes outRow_;           // the row handed to the canvas
  int64_t width_ = 0, height_ = 0;
};

// The length code of an opcode: n >= 0 bytes, or a negative code (see Skip);
// -1 is read by a handler, -10 ends the picture.
int32_t LengthCode(uint32_t op, int version) {
  if (version == 1 || op <= 0xFF) {
    static constexpr int8_t kLow[0x30] = {
        0, -4, 8, 2, 1, 2, 4, 4, 2, 8, 8, 4, 4, 2, 4, 4,          // 0x00
        8, 1, -1, -1, -1, 2, 2, 0, 0, 0, 6, 6, 0, 6, 0, 6,        // 0x10
        8, 4, 6, 2, -2, -2, -2, -2, -8, -6, -6, -7, -8, 10, 8, -2};  // 0x20
    if (op < 0x30) return kLow[op];
    if (op < 0x60) return (op & 0x0F) < 8 ? 8 : 0;
    if (op < 0x70) return (op & 0x0F) < 8 ? 12 : 4;
    if (op < 0x90) {
      uint32_t low = op & 0x0F;
      return low < 5 ? -4 : low < 8 ? -2 : 0;
    }
    if (op == 0x90 || op == 0x91 || (op >= 0x98 && op <= 0x9B)) return -1;
    if (op < 0xA0) return -2;
    if (op == 0xA0) return 2;
    if (op == 0xA1) return -9;
    if (op < 0xB0) return -2;
    if (op < 0xD0) return 0;
    if (op < 0xFF) return -3;
    return -10;
  }
  if (op == 0x02FF) return 2;
  if (op == 0x0C00) return 24;
  if (op < 0x8000) return int32_t(2 * (op >> 8));
  if (op == 0x8000) return 0;
  return -3;
}

PlatError PictReader::Skip(int32_t code) {
  uint32_t a, n;
  switch (code) {
    case -2:
      if (PlatError e = in_.U16(n)) return e;
      if (n < 2) return kPlatErrNotPicture;
      return in_.Skip(n);
    case -3:
      if (PlatError e = in_.U32(n)) return e;
      if (n < 4) return kPlatErrNotPicture;
      return in_.Skip(n);
    case -4:
      if (PlatError e = in_.U16(n)) return e;
      if (n < 2) return kPlatErrNotPicture;
      return in_.Skip(n - 2);
    case -6:
    case -7:
    case -8:
      if (PlatError e = in_.Skip(code == -6 ? 1 : code == -7 ? 2 : 4)) return e;
      if (PlatError e = in_.U8(n)) return e;
      return in_.Skip(n);
    case -9:
      if (PlatError e = in_.U16(a)) return e;
      if (PlatError e = in_.U16(n)) return e;
      return in_.Skip(n);
    default:
      return code >= 0 ? in_.Skip(uint32_t(code)) : kPlatErrNotPicture;
  }
}

PlatError PictReader::ReadPattern() {
  uint32_t kind;
  if (PlatError e = in_.U16(kind)) return e;
  if (kind == 2) return in_.Skip(14);
  return kind == 1 ? kPlatErrUnsupported : kPlatErrNotPicture;
}

PlatError PictReader::NewWorld(uint32_t format, const PictureColor* colors, bool fill) {
  if (PlatError e = canvas_.MakeWorld(frame_, format, colors)) return e;
  facts_.fileType = kTypePict;
  facts_.gamma = 1.7;
  if (fill) canvas_.FillWhite();
  return kPlatErrNone;
}

// Reads one row of the bits data; afterwards the row's bytes are in the
// packed handle (packed rows) or the row buffer, length of them.
PlatError PictReader::ReadRow(const PixMap& pm, bool packed, uint32_t& length) {
  if (!packed) {
    length = pm.isPixMap && pm.packType == 2 ? pm.rowBytes * 3 / 4 : pm.rowBytes;
    return in_.Read(rowBuffer_.data(), length);
  }
  uint32_t count;
  if (PlatError e = pm.rowBytes > 250 ? in_.U16(count) : in_.U8(count)) return e;
  if (PlatError e = PlatResizeHandle(packed_, count)) return e;
  if (PlatError e = in_.Read(PlatHandleData(packed_), count)) return e;
  if (PlatError e = unpack_(packed_, pm.pixelSize == 16 ? 2 : 1)) return e;
  length = PlatHandleSize(packed_);
  return kPlatErrNone;
}

PlatError PictReader::Run() {
  if (PlatError e = in_.Skip(512)) return e;
  uint32_t size;
  if (PlatError e = in_.U16(size)) return e;
  if (PlatError e = ReadRect(in_, frame_)) return e;
  width_ = frame_.width();
  height_ = frame_.height();
  // The frame is recognised by unsigned comparison but is signed: a frame
  // that comes out empty or inverted is refused.
  if (!PictureSizeAllowed(width_, height_)) return kPlatErrBadPicture;
  uint32_t byte = 0;
  do {
    if (PlatError e = in_.U8(byte)) return e;
  } while (byte == 0);
  uint32_t v;
  if (byte != 0x11) return kPlatErrNotPicture;
  if (PlatError e = in_.U8(v)) return e;
  if (v == 2) {
    uint32_t ff;
    if (PlatError e = in_.U8(ff)) return e;
    if (ff != 0xFF) return kPlatErrNotPicture;
  } else if (v != 1) {
    return kPlatErrNotPicture;
  }
  version_ = int(v);
  packed_ = PlatAllocHandle(0);
  if (!packed_) return kPlatErrNoMemory;

  for (;;) {
    uint32_t op;
    if (version_ == 2) {
      if (in_.position() & 1)
        if (PlatError e = in_.Skip(1)) return e;
      if (PlatError e = in_.U16(op)) return e;
    } else {
      if (PlatError e = in_.U8(op)) return e;
    }
    int32_t code = LengthCode(op, version_);
    if (code == -10) break;
    PlatError e;
    if (code != -1)
      e = Skip(code);
    else if (op >= 0x12 && op <= 0x14)
      e = ReadPattern();
    else
      e = ReadBits(op);
    if (e) return e;
  }
  if (!canvas_.HasWorld()) return NewWorld(32, nullptr, true);
  return kPlatErrNone;
}

PlatError PictReader::ReadBits(uint32_t op) {
  bool direct = op == 0x9A || op == 0x9B;
  if (direct)
    if (PlatError e = in_.Skip(4)) return e;
  PixMap pm;
  if (PlatError e = ReadPixMap(in_, pm, direct)) return e;
  PictureColor colors[256];
  if (!pm.isPixMap) {
    // A plain bitmap: 0 is white, 1 is black.
    std::fill(colors, colors + 256, PictureColor{255, 0, 0, 0});
    colors[0] = PictureColor{255, 255, 255, 255};
  } else if (!direct) {
    if (PlatError e = ReadColorTable(in_, colors)) return e;
  }
  PictureBounds source, destination;
  if (PlatError e = ReadRect(in_, source)) return e;
  if (PlatError e = ReadRect(in_, destination)) return e;
  uint32_t mode;
  if (PlatError e = in_.U16(mode)) return e;
  if (op == 0x91 || op == 0x99 || op == 0x9B) {
    uint32_t regionSize;
    if (PlatError e = in_.U16(regionSize)) return e;
    if (regionSize < 10) return kPlatErrNotPicture;
    if (PlatError e = in_.Skip(regionSize - 2)) return e;
  }

  bool packed;
  if (op == 0x90 || op == 0x91) {
    packed = false;
  } else if (op == 0x98 || op == 0x99) {
    packed = pm.rowBytes >= 8;
  } else if (pm.packType == 1 || pm.rowBytes < 8 || pm.packType == 2) {
    packed = false;
  } else if (pm.packType == 0 || pm.packType == 3 || pm.packType == 4) {
    packed = true;
  } else {
    return kPlatErrNotPicture;
  }
  uint32_t format;
  switch (pm.pixelSize) {
    case 1: case 2: case 4: case 8: format = kPictureIndexed; break;
    case 16: format = 16; break;
    case 32: format = 32; break;
    default: return kPlatErrNotPicture;
  }
  if (direct && format == kPictureIndexed) return kPlatErrNotPicture;

  int64_t rows = std::max<int64_t>(pm.bounds.height(), 0);
  // Rows stored as three bytes a pixel (pack type 2) read three quarters of
  // the row length.
  bool threeBytes = pm.isPixMap && pm.packType == 2 && !packed;
  uint64_t rowData = threeBytes ? uint64_t{pm.rowBytes} * 3 / 4 : pm.rowBytes;
  // Unpacked rows of no bytes hold no pixels, yet each would still cost a
  // pass (and, drawn, a whole world row): a file of many such records would
  // stall the reader without reading anything, so they are refused.
  if (!packed && rows > 0 && rowData == 0) return kPlatErrBadPicture;
  bool draw = source == frame_;
  bool mapColors = false;
  if (draw) {
    if (canvas_.HasWorld() && canvas_.WorldFormat() != format) {
      canvas_.DropWorld();
      facts_ = PictureFacts{};
    }
    if (!canvas_.HasWorld()) {
      if (PlatError e = NewWorld(format, format == kPictureIndexed ? colors : nullptr, false))
        return e;
    } else if (format == kPictureIndexed) {
      const PictureColor* world = canvas_.WorldColors();
      mapColors = !world || !std::equal(colors, colors + 256, world);
    }
  }
  if (!rowBuffer_.Allocate(pm.rowBytes) ||
      !outRow_.Allocate(uint64_t(width_) * (format == kPictureIndexed ? 1 : 4)))
    return kPlatErrNoMemory;

  // The pixels drawn from each row: the pixel map's width within the world's.
  int64_t drawn = std::min<int64_t>(std::max<int64_t>(pm.bounds.width(), 0), width_);
  // A row too short for the pixels to be drawn is refused.
  if (draw) {
    uint64_t bitsNeeded = uint64_t(drawn) * (threeBytes ? 24 : pm.pixelSize);
    if (rowData * 8 < bitsNeeded) return kPlatErrBadPicture;
  }
  for (int64_t r = 0; r < rows; ++r) {
    uint32_t length;
    if (PlatError e = ReadRow(pm, packed, length)) return e;
    if (!draw || r >= height_) continue;
    // Unpacked data shorter than the pixels it must hold is damaged.
    uint64_t needed;
    if (packed && pm.pixelSize == 32) {
      uint64_t plane = pm.rowBytes / 4;
      needed = (pm.componentCount == 4 ? 3 : 2) * plane + uint64_t(drawn);
    } else {
      needed = (uint64_t(drawn) * pm.pixelSize + 7) / 8;
    }
    if (packed && length < needed) return kPlatErrBadPicture;
    DrawRow(pm, packed, length, int32_t(r), colors, mapColors);
  }
  return kPlatErrNone;
}

void PictReader::DrawRow(const PixMap& pm, bool packed, uint32_t, int32_t row,
                         const PictureColor* colors, bool mapColors) {
  const uint8_t* in = packed ? PlatHandleData(packed_) : rowBuffer_.data();
  uint8_t* out = outRow_.data();
  int64_t drawn = std::min<int64_t>(std::max<int64_t>(pm.bounds.width(), 0), width_);
  if (pm.pixelSize <= 8) {
    uint32_t bits = pm.pixelSize;
    uint32_t perByte = 8 / bits, mask = (1u << bits) - 1;
    const uint8_t* inverse = canvas_.WorldInverseTable();
    std::fill(out, out + width_, uint8_t{0});
    for (int64_t x = 0; x < drawn; ++x) {
      uint32_t shift = 8 - bits * (uint32_t(x % perByte) + 1);
      uint8_t index = uint8_t((in[x / perByte] >> shift) & mask);
      if (mapColors && inverse) {
        const PictureColor& c = colors[index];
        index = inverse[(c.red >> 4) << 8 | (c.green >> 4) << 4 | (c.blue >> 4)];
      }
      out[x] = index;
    }
    canvas_.StoreIndexedRow(row, out);
    return;
  }
  std::fill(out, out + width_ * 4, uint8_t{255});
  for (int64_t x = 0; x < drawn; ++x) {
    uint8_t* p = out + 4 * x;
    if (pm.pixelSize == 16) {
      uint32_t v = PictureBe16(in + 2 * x);
      p[1] = Expand5(v >> 10), p[2] = Expand5(v >> 5), p[3] = Expand5(v);
    } else if (packed) {
      // Planes of rowBytes / 4 bytes: red, green, blue, after an alpha plane
      // when the pixels have four components.
      uint64_t plane = pm.rowBytes / 4;
      const uint8_t* red = in + (pm.componentCount == 4 ? plane : 0);
      p[1] = red[x], p[2] = red[plane + x], p[3] = red[2 * plane + x];
    } else if (pm.packType == 2) {
      p[1] = in[3 * x], p[2] = in[3 * x + 1], p[3] = in[3 * x + 2];
    } else {
      p[1] = in[4 * x + 1], p[2] = in[4 * x + 2], p[3] = in[4 * x + 3];
    }
  }
  canvas_.StoreArgbRow(row, out);
}

}  // namespace

bool PlatIsPict(const uint8_t* data, uint32_t size) {
  if (size <= 522) return false;
  uint32_t top = PictureBe16(data + 514), left = PictureBe16(data + 516);
  uint32_t bottom = PictureBe16(data + 518), right = PictureBe16(data + 520);
  if (!(top < bottom && left < right)) return false;
  uint32_t i = 522;
  while (i < size && data[i] == 0) ++i;
  if (i + 1 >= size || data[i] != 0x11) return false;
  if (data[i + 1] == 1) return true;
  return data[i + 1] == 2 && i + 2 < size && data[i + 2] == 0xFF;
}

PlatError DecodePict(PictureInput& input, PictureCanvas& canvas, PictureFacts& facts,
                     PictUnpackFn unpack) {
  PictReader reader(input, canvas, facts, unpack);
  return reader.Run();
}
