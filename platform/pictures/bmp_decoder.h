#pragma once
// Windows bitmap files: headers, colour table, bit fields, uncompressed rows
// of 1 to 32 bits and the RLE8 and RLE4 run-length codings.
#include <cstdint>

#include "platform/pictures/picture_canvas.h"
#include "platform/pictures/picture_input.h"

// True when the first bytes look like a bitmap file or a bitmap array.
bool PlatIsBmp(const uint8_t* data, uint32_t size);

// Writes count 4-bit values, one per byte, high nibble of each source byte
// first (with startWithLowNibble the first value is the low nibble of the
// first byte). Returns 1 when the last value used only the high nibble of its
// byte, else 0.
uint32_t PlatUnpackNibbles(uint8_t* destination, const uint8_t* source, uint32_t count,
                           bool startWithLowNibble);

// Decodes RLE8 (or RLE4) data into rows of rowWidth index bytes (rowBuffer
// holds rowWidth bytes) and stores the first width of each finished row.
// height < 0 means the rows are stored from the top.
PlatError PlatDecodeBmpRle(PictureInput& input, PictureCanvas& canvas, uint8_t* rowBuffer,
                           uint32_t rowWidth, int32_t height, bool rle4);

// Reads a whole bitmap file into a new world of the canvas.
PlatError DecodeBmp(PictureInput& input, PictureCanvas& canvas, PictureFacts& facts);
