/*
 * Turns plain descriptions of BMP, GIF and PICT pictures into file bytes, writing fields as told,
 * so inconsistent files can be described too. Parts are gathered in ByteWriters, whose chained
 * calls fix the byte order. GIF pixels go through LzwEncode and PackCodes before BuildGif cuts
 * them into sub-blocks, while PICT records collect in the body that PictBuilder holds until
 * Finish. Row padding and packing are left to the caller, through BmpRow and PackBitsEncode.
 */
#include "tests/pictures/picture_builders.h"

#include <map>

namespace kqtest {

std::string BuildBmp(const BmpSpec& s) {
  ByteWriter info;
  info.Le32(s.headerSize);
  if (s.headerSize == 12) {
    info.Le16(uint32_t(s.width)).Le16(uint32_t(s.height)).Le16(1).Le16(s.bits);
  } else {
    info.Le32(uint32_t(s.width)).Le32(uint32_t(s.height)).Le16(1).Le16(s.bits);
    info.Le32(s.compression).Le32(uint32_t(s.pixels.size())).Le32(2835).Le32(2835);
    info.Le32(s.colorsUsed).Le32(0);
    for (uint32_t m : s.masks) info.Le32(m);
    info.Le32(0);
  }
  // The longer layout fills 56 bytes and is then cut or zero-padded to headerSize: 40 drops the
  // masks, 52 keeps all three, 108 gains 52 zeros.
  info.bytes.resize(s.headerSize, '\0');
  ByteWriter palette;
  for (uint32_t c : s.palette) {
    palette.U8(c).U8(c >> 8).U8(c >> 16);
    if (s.headerSize != 12) palette.U8(0);
  }
  // 14 is the size of the file header written below. A negative offsetDelta changes only the
  // recorded offset and file size, since the pixels still follow the palette directly.
  int64_t offset = 14 + int64_t(info.bytes.size()) + int64_t(palette.bytes.size()) + s.offsetDelta;
  ByteWriter file;
  file.U8('B').U8('M').Le32(uint32_t(offset + s.pixels.size())).Le16(0).Le16(0);
  file.Le32(uint32_t(offset));
  file.Raw(info.bytes).Raw(palette.bytes);
  if (s.offsetDelta > 0) file.Fill(size_t(s.offsetDelta), 0);
  file.Raw(s.pixels);
  return file.bytes;
}

std::string BmpRow(const std::vector<uint8_t>& bytes) {
  std::string row(bytes.begin(), bytes.end());
  row.resize((row.size() + 3) / 4 * 4, '\0');
  return row;
}

namespace {
// Finds the GIF size field n for a table of 2 << n colours: 2 entries give 0, 256 give 7. PutTable
// adds no padding, so the count has to be a power of 2.
uint32_t TableBits(size_t entries) {
  uint32_t n = 0;
  while ((2u << n) < entries) ++n;
  return n;
}
void PutTable(ByteWriter& w, const std::vector<uint32_t>& table) {
  for (uint32_t c : table) w.U8(c >> 16).U8(c >> 8).U8(c);
}
}  // namespace

std::string BuildGif(const GifSpec& s) {
  ByteWriter w;
  w.Raw(s.version);
  w.Le16(s.screenWidth ? s.screenWidth : s.width).Le16(s.screenHeight ? s.screenHeight : s.height);
  w.U8(s.global.empty() ? 0 : 0x80 | 0x70 | TableBits(s.global.size()));
  w.U8(s.background).U8(0);
  PutTable(w, s.global);
  if (s.control) w.U8('!').U8(0xF9).U8(4).U8(s.controlFlags).Le16(0).U8(s.controlIndex).U8(0);
  w.U8(',').Le16(s.left).Le16(s.top).Le16(s.width).Le16(s.height);
  w.U8((s.local.empty() ? 0 : 0x80 | TableBits(s.local.size())) | (s.interlaced ? 0x40 : 0));
  PutTable(w, s.local);
  w.U8(s.minimumCodeSize);
  for (size_t i = 0; i < s.data.size(); i += 255) {
    std::string block = s.data.substr(i, 255);
    w.U8(uint32_t(block.size())).Raw(block);
  }
  if (s.terminate) w.U8(0).U8(';');
  return w.bytes;
}

// Fewer than 8 bits stay pending between codes. {256, 9} and {1, 9} give 00 03 00, the last byte
// filled up with zero bits. A code must fit its width, or its high bits spill into the next one.
std::string PackCodes(const std::vector<std::pair<uint32_t, int>>& codes) {
  std::string out;
  uint64_t buffer = 0;
  int count = 0;
  for (auto [code, bits] : codes) {
    buffer |= uint64_t(code) << count;
    count += bits;
    while (count >= 8) {
      out.push_back(char(buffer & 0xFF));
      buffer >>= 8;
      count -= 8;
    }
  }
  if (count > 0) out.push_back(char(buffer & 0xFF));
  return out;
}

// Emits the code of the longest known string once the next pixel would leave the table. Pixels 1 1
// 1 at code size 2 give clear 4, then 1, then 6 for the new pair, then end 5, each 3 bits wide.
// Pixels must be below the clear code.
std::string LzwEncode(const std::vector<uint8_t>& pixels, int minimumCodeSize, bool leadingClear) {
  const uint32_t clear = 1u << minimumCodeSize, end = clear + 1;
  std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
  uint32_t next = clear + 2;
  int size = minimumCodeSize + 1;
  std::vector<std::pair<uint32_t, int>> codes;
  if (leadingClear) codes.push_back({clear, size});
  auto emit = [&](uint32_t code) {
    codes.push_back({code, size});
    // The decoder widens its codes once the entry it is about to add fills
    // the current width.
    if (next >= (1u << size) && size < 12) ++size;
  };
  if (!pixels.empty()) {
    uint32_t current = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
      auto key = std::make_pair(current, pixels[i]);
      auto found = table.find(key);
      if (found != table.end()) {
        current = found->second;
        continue;
      }
      // Has to run before next grows, because the width test looks at the entry about to be added.
      // After entry 4095 the table is frozen and no second clear code follows.
      emit(current);
      if (next < 4096) table[key] = next++;
      current = pixels[i];
    }
    emit(current);
  }
  codes.push_back({end, size});
  return PackCodes(codes);
}

PictBuilder::PictBuilder(int16_t top, int16_t left, int16_t bottom, int16_t right, int version)
    : version_(version) {
  head_.Fill(512, 0).Be16(0).Be16(uint16_t(top)).Be16(uint16_t(left)).Be16(uint16_t(bottom));
  head_.Be16(uint16_t(right));
  if (version == 2) {
    head_.Be16(0x0011).Be16(0x02FF);
    // Op pads by the combined size of head_ and body_, so head_ must be complete before this call.
    Op(0x0C00);
    body_.Be16(0xFFFE).Fill(22, 0);
  } else {
    head_.U8(0x11).U8(0x01);
  }
}

PictBuilder& PictBuilder::Op(uint32_t op) {
  if (version_ == 2) {
    if ((head_.bytes.size() + body_.bytes.size()) % 2) body_.U8(0);
    body_.Be16(op);
  } else {
    body_.U8(op);
  }
  return *this;
}

std::string PictBuilder::Finish() {
  // Appends to body_, so a second Finish would add another end opcode.
  Op(0xFF);
  std::string out = head_.bytes + body_.bytes;
  // The version-2 trailer pads to 612 bytes so that recognition sees it all.
  if (out.size() < 612) out.append(612 - out.size(), '\0');
  return out;
}

void AddPictBits(PictBuilder& pict, const PictBits& b) {
  ByteWriter& w = pict.Op(b.op).body();
  bool direct = b.op == 0x9A || b.op == 0x9B;
  if (direct) w.Be32(0xFF);
  w.Be16(b.rowBytes | (b.pixMap ? 0x8000 : 0));
  for (int16_t v : b.bounds) w.Be16(uint16_t(v));
  if (b.pixMap) {
    w.Be16(0).Be16(b.packType).Be32(0).Be32(72 << 16).Be32(72 << 16);
    w.Be16(direct ? 16 : 0).Be16(b.pixelSize).Be16(b.componentCount);
    w.Be16(b.pixelSize == 32 ? 8 : b.pixelSize == 16 ? 5 : b.pixelSize);
    w.Be32(0).Be32(0).Be32(0);
    if (!direct) {
      // The table stores its count less one, so colors needs at least one entry; an empty list
      // would wrap to 0xFFFF.
      w.Be32(0).Be16(b.colorFlags).Be16(uint32_t(b.colors.size()) - 1);
      for (auto [value, rgb] : b.colors) {
        uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, bl = rgb & 0xFF;
        w.Be16(value).Be16(r * 257).Be16(g * 257).Be16(bl * 257);
      }
    }
  }
  for (int16_t v : b.source) w.Be16(uint16_t(v));
  for (int16_t v : b.source) w.Be16(uint16_t(v));
  w.Be16(0);
  if (b.op == 0x91 || b.op == 0x99 || b.op == 0x9B) {
    // The size counts its own two bytes, so the default 10 leaves 8 to fill.
    w.Be16(b.regionSize);
    if (b.regionSize >= 2) w.Fill(b.regionSize - 2, 0);
  }
  bool packed = (b.op == 0x98 || b.op == 0x99) ? b.rowBytes >= 8
                : direct ? !(b.packType == 1 || b.packType == 2 || b.rowBytes < 8)
                         : false;
  for (const std::string& row : b.rows) {
    if (packed) {
      // The unpacked rowBytes picks the width of the count: a 300-byte row that packs to 20 bytes
      // still gets a two-byte count.
      if (b.rowBytes > 250) w.Be16(uint32_t(row.size()));
      else w.U8(uint32_t(row.size()));
    }
    w.Raw(row);
  }
}

// Runs store 257 - n and one unit, literals n - 1 and n units: "AAAB" gives FE 41 00 42. Counts
// are in units, not bytes, and bytes short of a whole unit at the end are dropped.
std::string PackBitsEncode(const std::string& data, int unit) {
  std::string out;
  size_t units = data.size() / size_t(unit);
  auto at = [&](size_t i) { return data.substr(i * size_t(unit), size_t(unit)); };
  size_t i = 0;
  while (i < units) {
    size_t run = 1;
    while (i + run < units && run < 128 && at(i + run) == at(i)) ++run;
    if (run >= 2) {
      out.push_back(char(257 - run));
      out += at(i);
      i += run;
      continue;
    }
    size_t literal = 1;
    // A literal stops before a unit that equals its successor, leaving that pair to a run.
    while (i + literal < units && literal < 128 &&
           !(i + literal + 1 < units && at(i + literal) == at(i + literal + 1)))
      ++literal;
    out.push_back(char(literal - 1));
    for (size_t k = 0; k < literal; ++k) out += at(i + k);
    i += literal;
  }
  return out;
}

}  // namespace kqtest
