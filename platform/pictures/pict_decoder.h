#pragma once
// Macintosh PICT files, versions 1 and 2: the opcodes are walked by their
// lengths and only the pixels of the bits opcodes reach the world.
#include <cstdint>

#include "platform/memory/plat_memory.h"
#include "platform/pictures/picture_canvas.h"
#include "platform/pictures/picture_input.h"

// True when the first bytes (at least 513) hold a picture frame and the
// version opcode after the 512-byte header.
bool PlatIsPict(const uint8_t* data, uint32_t size);

// Unpacks the PackBits data held in a handle, in place: unitBytes 1 for byte
// runs, 2 for runs of 16-bit words.
using PictUnpackFn = PlatError (*)(PlatHandle handle, uint32_t unitBytes);

// Reads a PICT file into a new world of the canvas (a white 32-bit world
// when no bits opcode draws).
PlatError DecodePict(PictureInput& input, PictureCanvas& canvas, PictureFacts& facts,
                     PictUnpackFn unpack);

// The unpacking of the readers: the packed-handle run codings.
PlatError PlatPictUnpackRow(PlatHandle handle, uint32_t unitBytes);
