#pragma once
// Builders that write small BMP, GIF and PICT files from their layouts, and
// the LZW and PackBits encoders the GIF and PICT files need.
#include <cstdint>
#include <string>
#include <vector>

namespace kqtest {

// Bytes appended in the byte orders of the file formats.
struct ByteWriter {
  std::string bytes;
  ByteWriter& U8(uint32_t v) { bytes.push_back(char(v & 0xFF)); return *this; }
  ByteWriter& Le16(uint32_t v) { return U8(v).U8(v >> 8); }
  ByteWriter& Le32(uint32_t v) { return Le16(v).Le16(v >> 16); }
  ByteWriter& Be16(uint32_t v) { return U8(v >> 8).U8(v); }
  ByteWriter& Be32(uint32_t v) { return Be16(v >> 16).Be16(v); }
  ByteWriter& Raw(const std::string& s) { bytes += s; return *this; }
  ByteWriter& Fill(size_t n, uint8_t v) { bytes.append(n, char(v)); return *this; }
};

struct BmpSpec {
  int32_t width = 1, height = 1;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t headerSize = 40;
  std::vector<uint32_t> palette;  // 0xRRGGBB entries written after the header
  uint32_t colorsUsed = 0;
  uint32_t masks[3] = {0, 0, 0};  // written when the header holds them
  std::string pixels;             // the pixel data as stored
  int64_t offsetDelta = 0;        // added to the correct data offset
};
std::string BuildBmp(const BmpSpec& spec);
// Pads a row of bytes to a multiple of 4.
std::string BmpRow(const std::vector<uint8_t>& bytes);

struct GifSpec {
  std::string version = "GIF89a";
  uint16_t screenWidth = 0, screenHeight = 0;  // 0: the image's size
  std::vector<uint32_t> global;                // 0xRRGGBB, a power of 2 entries
  uint8_t background = 0;
  bool control = false;  // write a graphic control extension
  uint8_t controlFlags = 0, controlIndex = 0;
  uint16_t left = 0, top = 0, width = 1, height = 1;
  std::vector<uint32_t> local;
  bool interlaced = false;
  uint8_t minimumCodeSize = 8;
  std::string data;       // the LZW bytes, cut into sub-blocks by the builder
  bool terminate = true;  // write the block terminator and the trailer
};
std::string BuildGif(const GifSpec& spec);

// GIF LZW of the pixels, with a clear code first unless told otherwise.
std::string LzwEncode(const std::vector<uint8_t>& pixels, int minimumCodeSize,
                      bool leadingClear = true);
// Codes of the given widths packed least significant bit first.
std::string PackCodes(const std::vector<std::pair<uint32_t, int>>& codes);

// A version-2 PICT file (or version 1) over a frame; records are added as
// raw opcode data.
class PictBuilder {
 public:
  PictBuilder(int16_t top, int16_t left, int16_t bottom, int16_t right, int version = 2);
  ByteWriter& body() { return body_; }
  // Adds an opcode at an even offset (version 2) or as one byte (version 1).
  PictBuilder& Op(uint32_t op);
  std::string Finish();

 private:
  int version_;
  ByteWriter head_, body_;
};

// The fields of a bits record after its opcode.
struct PictBits {
  uint32_t op = 0x98;
  uint32_t rowBytes = 0;     // bit 15 is added for pixel maps
  bool pixMap = true;        // false: a plain bitmap
  int16_t bounds[4] = {0, 0, 0, 0};  // top, left, bottom, right
  uint16_t packType = 0, pixelSize = 8, componentCount = 1;
  std::vector<std::pair<uint16_t, uint32_t>> colors;  // {value, 0xRRGGBB}
  uint16_t colorFlags = 0;
  int16_t source[4] = {0, 0, 0, 0};
  std::vector<std::string> rows;  // each row as stored (packed rows without their count)
  uint32_t regionSize = 10;
};
void AddPictBits(PictBuilder& pict, const PictBits& bits);

// PackBits of bytes (unit 1) or 16-bit words (unit 2), runs of repeats and literals.
std::string PackBitsEncode(const std::string& data, int unit = 1);

}  // namespace kqtest
