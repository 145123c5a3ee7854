#pragma once
// The ring drawn under a character's sprite: an ellipse of width 2s and
// height s, s = 2r - r/2 for the sprite's collision radius r, in a picture
// whose other pixels are transparent; red while the character has stamina,
// blue otherwise. Null when s is 1 or less.
#include <cstdint>
#include <memory>

class PixelBuffer;

std::unique_ptr<PixelBuffer> MakeRingPicture(int32_t collisionRadius, bool alive);
