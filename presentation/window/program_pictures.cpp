// Decoding the embedded program pictures on first use.
#include "presentation/window/program_pictures.h"

#include <memory>

#include "core/app/resources.h"
#include "presentation/graphics/picture_loading.h"

namespace {

// Must equal the number of ProgramPicture enumerators, since their values index gSlots directly.
constexpr int kPictureCount = 2;

struct Slot {
  std::unique_ptr<PixelBuffer> picture;
  // Set before the lookup, so a missing or undecodable picture stays null and is not searched for
  // again at each request.
  bool tried = false;
};

Slot gSlots[kPictureCount];

}  // namespace

const char* ProgramPictureName(ProgramPicture which) {
  return which == ProgramPicture::kWindowIcon ? "kq_icon.png" : "button_frame.png";
}

const PixelBuffer* GetProgramPicture(ProgramPicture which) {
  Slot& slot = gSlots[static_cast<int>(which)];
  if (!slot.tried) {
    slot.tried = true;
    EmbeddedResource r = FindResource(ProgramPictureName(which));
    if (r.data && r.size > 0) slot.picture.reset(LoadPictureFromMemory(r.data, r.size));
  }
  return slot.picture.get();
}

// Rows are found through rowBytes, so source padding is skipped. Formats other than 3 or 4 bytes a
// pixel give an empty vector.
std::vector<uint8_t> PictureToBgra(const PixelBuffer& picture) {
  std::vector<uint8_t> out;
  const uint32_t bpp = picture.GetBytesPerPixel();
  if (!picture.pixels || picture.width <= 0 || picture.height <= 0 || (bpp != 3 && bpp != 4)) return out;
  const bool keyed = (picture.format & 0x20) != 0;
  out.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4);
  uint8_t* dst = out.data();
  for (int32_t y = 0; y < picture.height; ++y) {
    const uint8_t* src = picture.pixels + static_cast<size_t>(y) * picture.rowBytes;
    for (int32_t x = 0; x < picture.width; ++x, src += bpp, dst += 4) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      if (bpp == 4) {
        dst[3] = src[3];
      } else {
        // Just the exact white 255, 255, 255 is keyed out; 254, 255, 255 stays opaque.
        dst[3] = keyed && src[0] == 255 && src[1] == 255 && src[2] == 255 ? 0 : 255;
      }
    }
  }
  return out;
}

// Pointers handed out by GetProgramPicture dangle after this. Clearing tried lets the next request
// decode the picture again.
void ReleaseProgramPictures() {
  for (Slot& slot : gSlots) {
    slot.picture.reset();
    slot.tried = false;
  }
}
