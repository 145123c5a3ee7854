/*
 * Decodes a BMP picture into the rows of a canvas. Headers, channel masks and colours are read in
 * file order while a running position counts the bytes used, and the world is made only after the
 * claimed sizes have been checked. Pixels then come either from the run-length decoder, which
 * stores rows through a small row writer, or from a loop over uncompressed rows. Pictures of up to
 * 8 bits are stored as one index byte per pixel, deeper ones as alpha, red, green and blue bytes.
 * A positive height means the bottom row comes first, so both paths flip the row number.
 */
#include "platform/pictures/bmp_decoder.h"

#include <algorithm>
#include <bit>

namespace {

constexpr uint32_t kTypeBmpf = 0x424D5066;  // 'BMPf'

struct ChannelMask {
  uint32_t mask = 0;
  uint32_t shift = 0;
  uint32_t narrow = 0;  // extra low bits dropped from channels wider than 8 bits
  uint32_t scale = 0;
};

// The mask 0x7C00 gives shift 10, width 5 and scale 65535 / 31 = 2114. The width runs from the
// lowest to the highest set bit.
ChannelMask MakeChannel(uint32_t mask) {
  ChannelMask c;
  c.mask = mask;
  // Without this return the shift would be 32 and the width would wrap. An all-zero channel makes
  // ChannelValue return 0.
  if (mask == 0) return c;
  c.shift = uint32_t(std::countr_zero(mask));
  uint32_t width = 32 - uint32_t(std::countl_zero(mask)) - c.shift;
  // Wider channels keep their top 8 bits so that the 8-bit scale rule still
  // maps the largest value to 255.
  if (width > 8) {
    c.narrow = width - 8;
    width = 8;
  }
  c.scale = 65535u / ((1u << width) - 1u);
  return c;
}

// Scales a channel to 0 to 255 in fixed point with 8 fraction bits. For a 5-bit channel 31 gives
// 2114 x 31 >> 8 = 255 and 16 gives 132.
uint8_t ChannelValue(const ChannelMask& c, uint32_t pixel) {
  uint32_t v = ((pixel & c.mask) >> c.shift) >> c.narrow;
  return uint8_t((c.scale * v) >> 8);
}

// The row writer of the run-length decoder: x is the column, done the rows
// finished so far.
class RleRows {
 public:
  // Borrows the canvas and the row buffer, which must hold rowWidth bytes. The height is widened
  // before it is negated because the lowest int32_t has no positive counterpart.
  RleRows(PictureCanvas& canvas, uint8_t* row, uint32_t rowWidth, int32_t height)
      : canvas_(canvas), row_(row), w_(rowWidth),
        count_(height < 0 ? -int64_t{height} : int64_t{height}), topDown_(height < 0) {
    std::fill(row_, row_ + w_, uint8_t{0});
  }
  bool Finished() const { return done_ >= count_; }
  // True once a full row has been stored, until the next pixel, EndRow or Delta; meanwhile an
  // end-of-line code adds no row.
  bool AtFreshRow() const { return wrapped_; }

  // One decoded pixel; a row is stored as soon as it is full.
  void Put(uint8_t value) {
    if (Finished()) return;
    // x_ is below w_ between calls, since a full row is stored at once and x_ goes back to 0; this
    // keeps the write inside the buffer.
    row_[x_++] = value;
    wrapped_ = false;
    if (x_ >= w_) {
      StoreRow();
      wrapped_ = true;
    }
  }
  // Zeroes the rest of the row and stores it.
  void EndRow() {
    if (Finished()) return;
    StoreRow();
    wrapped_ = false;
  }
  void EndPicture() {
    while (!Finished()) EndRow();
  }
  // Moves right by dx and down by dy; skipped pixels stay 0.
  void Delta(uint32_t dx, uint32_t dy) {
    // Saved because storing a row resets x_, while a move down keeps its column. From column 5, a
    // delta of (3, 2) stores the current row and one blank row, then continues at column 8.
    uint32_t column = x_;
    if (dy > 0) {
      EndRow();
      for (uint32_t i = 1; i < dy && !Finished(); ++i) EndRow();
    }
    if (Finished()) return;
    // A move past the right edge stops there, and the row is stored just as Put stores a full one.
    x_ = uint32_t(std::min<uint64_t>(uint64_t{column} + dx, w_));
    wrapped_ = false;
    if (x_ >= w_) {
      StoreRow();
      wrapped_ = true;
    }
  }

 private:
  void StoreRow() {
    // With 3 rows stored bottom first, the decoded rows go to 2, 1 and 0.
    int64_t worldRow = topDown_ ? done_ : count_ - 1 - done_;
    canvas_.StoreIndexedRow(int32_t(worldRow), row_);
    ++done_;
    x_ = 0;
    // Clearing here is what makes pixels skipped by a delta or a short row come out as 0.
    std::fill(row_, row_ + w_, uint8_t{0});
  }

  PictureCanvas& canvas_;
  uint8_t* row_;
  uint32_t w_;
  int64_t count_;
  bool topDown_;
  int64_t done_ = 0;
  uint32_t x_ = 0;
  bool wrapped_ = false;
};

}  // namespace

bool PlatIsBmp(const uint8_t* data, uint32_t size) {
  // The length test must come first, as the checks below read up to data[13].
  if (size < 14 || data[0] != 'B') return false;
  uint32_t fileSize = PictureLe32(data + 2);
  bool typeOk = (data[1] == 'M' && fileSize > 54) || (data[1] == 'A' && fileSize >= 40);
  // Combining the four bytes tests whether the pixel data offset is nonzero.
  return typeOk && (data[10] | data[11] | data[12] | data[13]) != 0;
}

// Writes one byte per nibble. The source moves on only after a low nibble, and the result is 1
// when the last byte still has its low half unread: three nibbles from 12 34 give 1, 2, 3 and
// return 1.
uint32_t PlatUnpackNibbles(uint8_t* destination, const uint8_t* source, uint32_t count,
                           bool startWithLowNibble) {
  bool low = startWithLowNibble;
  bool lastHigh = false;
  for (uint32_t i = 0; i < count; ++i) {
    if (low) {
      destination[i] = *source++ & 0x0F;
      lastHigh = false;
    } else {
      destination[i] = *source >> 4;
      lastHigh = true;
    }
    low = !low;
  }
  return lastHigh ? 1 : 0;
}

// Reads byte pairs until all rows are stored, so codes after the last row are left unread. A
// nonzero first byte is a repeat count: in 4-bit mode 05 12 gives 1 2 1 2 1. After a zero, 0 ends
// the row, 1 ends the picture, 2 moves the position and larger values announce that many literal
// pixels.
PlatError PlatDecodeBmpRle(PictureInput& input, PictureCanvas& canvas, uint8_t* rowBuffer,
                           uint32_t rowWidth, int32_t height, bool rle4) {
  RleRows rows(canvas, rowBuffer, rowWidth, height);
  uint8_t run[256];  // the longest absolute run with its padding
  while (!rows.Finished()) {
    uint8_t pair[2];
    if (PlatError e = input.Read(pair, 2)) return e;
    uint32_t count = pair[0];
    uint8_t value = pair[1];
    if (count > 0) {
      for (uint32_t i = 0; i < count && !rows.Finished(); ++i)
        rows.Put(rle4 ? uint8_t(i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
    } else if (value == 0) {
      // A run that filled the row has already stored it; the end-of-line code
      // that encoders write after it ends that same row, not an empty one.
      if (!rows.AtFreshRow()) rows.EndRow();
    } else if (value == 1) {
      rows.EndPicture();
    } else if (value == 2) {
      uint8_t delta[2];
      if (PlatError e = input.Read(delta, 2)) return e;
      rows.Delta(delta[0], delta[1]);
    } else {
      uint32_t n = value;
      // Literal runs are padded to an even number of bytes. Five pixels take 4 bytes in 4-bit mode
      // and 6 in 8-bit mode; the longest, 255 pixels of 8 bits, takes 256 and just fits the
      // buffer.
      uint32_t bytes = rle4 ? ((n + 3) / 4) * 2 : n + (n % 2);
      if (PlatError e = input.Read(run, bytes)) return e;
      for (uint32_t i = 0; i < n && !rows.Finished(); ++i)
        rows.Put(rle4 ? uint8_t(i % 2 == 0 ? run[i / 2] >> 4 : run[i / 2] & 0x0F) : run[i]);
    }
  }
  return kPlatErrNone;
}

PlatError DecodeBmp(PictureInput& input, PictureCanvas& canvas, PictureFacts& facts) {
  uint8_t file[14];
  if (PlatError e = input.Read(file, 14)) return e;
  uint64_t position = 14;
  // A 'BA' header stands in front of the ordinary one, so a second 14-byte header is read in its
  // place.
  if (file[0] == 'B' && file[1] == 'A') {
    if (PictureLe32(file + 2) != 40) return kPlatErrNotPicture;
    if (PlatError e = input.Read(file, 14)) return e;
    position += 14;
  }
  if (file[0] != 'B' || file[1] != 'M' || PictureLe32(file + 2) < 55 ||
      PictureLe32(file + 10) < 54)
    return kPlatErrNotPicture;
  uint32_t dataOffset = PictureLe32(file + 10);

  // Only the first 56 bytes of the information header are interpreted.
  uint8_t info[56] = {};
  if (PlatError e = input.Read(info, 4)) return e;
  uint32_t headerSize = PictureLe32(info);
  if (headerSize < 12) return kPlatErrBadPicture;
  // A 40-byte header gives 36 here and longer ones at most 52, which fills the buffer exactly.
  // Fields past the end of a short header stay 0.
  uint32_t inHeader = std::min<uint32_t>(headerSize - 4, 52);
  if (PlatError e = input.Read(info + 4, inHeader)) return e;
  position += 4 + inHeader;

  int64_t width, height;
  uint32_t bits, compression = 0, colorsUsed = 0;
  uint32_t paletteEntryBytes = 4;
  if (headerSize == 12) {
    // The old 12-byte header has 16-bit sides and 3-byte colour entries.
    width = PictureLe16(info + 4);
    height = int16_t(PictureLe16(info + 6));
    bits = PictureLe16(info + 10);
    paletteEntryBytes = 3;
  } else {
    width = int32_t(PictureLe32(info + 4));
    height = int32_t(PictureLe32(info + 8));
    bits = PictureLe16(info + 14);
    compression = PictureLe32(info + 16);
    colorsUsed = PictureLe32(info + 32);
  }
  uint32_t masks[3] = {PictureLe32(info + 40), PictureLe32(info + 44), PictureLe32(info + 48)};

  bool topDown = height < 0;
  int64_t rows = topDown ? -height : height;
  if (!PictureSizeAllowed(width, rows)) return kPlatErrBadPicture;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return kPlatErrBadPicture;
  // Method 1 is 8-bit runs, 2 is 4-bit runs, and 3 is plain pixels whose channel masks come from
  // the header.
  bool compressionOk = compression == 0 || (compression == 1 && bits == 8) ||
                       (compression == 2 && bits == 4) ||
                       (compression == 3 && (bits == 16 || bits == 32));
  if (!compressionOk) return kPlatErrBadPicture;
  // Also keeps the colour loop below within its 256 entries.
  if (bits < 32 && colorsUsed > (uint64_t{1} << bits)) return kPlatErrBadPicture;
  if (compression == 3 && (masks[0] == 0 || masks[1] == 0 || masks[2] == 0))
    return kPlatErrBadPicture;
  if (compression == 0 && bits == 16) {
    // Five bits per channel; the top bit is ignored.
    masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
  } else if (compression == 0 && bits == 32) {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }
  ChannelMask red = MakeChannel(masks[0]), green = MakeChannel(masks[1]),
              blue = MakeChannel(masks[2]);

  if (headerSize > 56) {
    if (PlatError e = input.Skip(headerSize - 56)) return e;
    position += headerSize - 56;
  }

  // Entries the file does not give are opaque black, never stale memory.
  PictureColor colors[256];
  std::fill(colors, colors + 256, PictureColor{255, 0, 0, 0});
  if (bits <= 8) {
    // A count of 0 stands for the full table, 16 entries for a 4-bit picture.
    uint32_t entries = colorsUsed ? colorsUsed : 1u << bits;
    for (uint32_t i = 0; i < entries; ++i) {
      uint8_t q[4];
      if (PlatError e = input.Read(q, paletteEntryBytes)) return e;
      // The file orders an entry blue, green, red; a fourth byte is read but not used.
      colors[i] = PictureColor{255, q[2], q[1], q[0]};
    }
    position += uint64_t{entries} * paletteEntryBytes;
  }

  // Guards the unsigned subtraction below from wrapping. That skip also passes over any colour
  // table of a picture deeper than 8 bits, which is not read above.
  if (dataOffset < position) return kPlatErrBadPicture;
  if (PlatError e = input.Skip(dataOffset - position)) return e;

  // File rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, giving 151 / 32 = 4 words
  // or 16 bytes.
  uint64_t fileRowBytes = ((uint64_t{bits} * uint64_t(width) + 31) / 32) * 4;
  // Uncompressed pixels that cannot all be there are refused before a world
  // of the claimed size is made.
  if ((compression == 0 || compression == 3) && fileRowBytes * uint64_t(rows) > input.Remaining())
    return kPlatErrBadPicture;

  PictureBounds bounds{0, 0, int32_t(width), int32_t(rows)};
  if (PlatError e = canvas.MakeWorld(bounds, bits <= 8 ? kPictureIndexed : bits,
                                     bits <= 8 ? colors : nullptr))
    return e;
  facts.fileType = kTypeBmpf;
  facts.gamma = 2.2;

  // The run-length decoder counts a row as full at a multiple of 4 pixels, so a width of 5 becomes
  // 8. The row buffer for indexed pictures is sized to match.
  uint32_t rleWidth = uint32_t((width + 3) & ~int64_t{3});
  PictureBytes fileRow, outRow;
  if (!fileRow.Allocate(std::max<uint64_t>(fileRowBytes, 256)) ||
      !outRow.Allocate(uint64_t(bits <= 8 ? rleWidth : width * 4)))
    return kPlatErrNoMemory;

  // Passes the signed height, because the row writer takes the row order from its sign.
  if (compression == 1 || compression == 2)
    return PlatDecodeBmpRle(input, canvas, outRow.data(), rleWidth, int32_t(height),
                            compression == 2);

  for (int64_t i = 0; i < rows; ++i) {
    // A failure here returns with the earlier rows already stored in the canvas.
    if (PlatError e = input.Read(fileRow.data(), uint32_t(fileRowBytes))) return e;
    const uint8_t* in = fileRow.data();
    uint8_t* out = outRow.data();
    int32_t worldRow = int32_t(topDown ? i : rows - 1 - i);
    switch (bits) {
      case 1:
        // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1.
        for (int64_t x = 0; x < width; ++x) out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        PlatUnpackNibbles(out, in, uint32_t(width), false);
        break;
      case 8:
        std::copy(in, in + width, out);
        break;
      case 24:
        for (int64_t x = 0; x < width; ++x) {
          out[4 * x] = 255;
          // The file holds blue, green, red, so the channels are taken in reverse.
          out[4 * x + 1] = in[3 * x + 2];
          out[4 * x + 2] = in[3 * x + 1];
          out[4 * x + 3] = in[3 * x];
        }
        break;
      default:  // 16 and 32 bits through the channel masks
        for (int64_t x = 0; x < width; ++x) {
          uint32_t v = bits == 16 ? PictureLe16(in + 2 * x) : PictureLe32(in + 4 * x);
          out[4 * x] = 255;
          out[4 * x + 1] = ChannelValue(red, v);
          out[4 * x + 2] = ChannelValue(green, v);
          out[4 * x + 3] = ChannelValue(blue, v);
        }
        break;
    }
    if (bits <= 8)
      canvas.StoreIndexedRow(worldRow, out);
    else
      canvas.StoreArgbRow(worldRow, out);
  }
  return kPlatErrNone;
}
