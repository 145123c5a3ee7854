#pragma once
// GIF files: the first image, with its own variable-length LZW decoder.
#include <cstdint>

#include "platform/pictures/picture_canvas.h"
#include "platform/pictures/picture_input.h"

// True when the data starts with "GIF87a" or "GIF89a".
bool PlatIsGif(const uint8_t* data, uint32_t size);

// Reads the first image of a GIF file into a new indexed world of the canvas;
// facts receive the interlace flag and the transparent colour index.
PlatError DecodeGif(PictureInput& input, PictureCanvas& canvas, PictureFacts& facts);
