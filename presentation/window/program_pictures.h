#pragma once
// The program's own pictures (the window icon and the picture framed buttons
// are cut from), decoded once from the files embedded from resources/.
#include <cstdint>
#include <vector>

#include "presentation/graphics/pixel_buffer.h"

enum class ProgramPicture : uint8_t {
  kWindowIcon,   // "kq_icon.png"
  kButtonFrame,  // "button_frame.png", 16 x 16
};

// The decoded picture, owned by the program and kept until ReleaseProgramPictures;
// null when it is missing or cannot be decoded.
const PixelBuffer* GetProgramPicture(ProgramPicture which);
// The embedded file's name for a picture.
const char* ProgramPictureName(ProgramPicture which);
void ReleaseProgramPictures();

// A picture as 4-byte pixels (blue, green, red, alpha), rows without padding:
// a keyed picture's white pixels become transparent. Empty for a picture
// without pixels.
std::vector<uint8_t> PictureToBgra(const PixelBuffer& picture);
