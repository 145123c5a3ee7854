/*
 * Keeps one borrowed picture pointer per item type and turns picture names into pooled pictures.
 * InitDefaultItemPictures fills the table through GetPictureByName, and GetDefaultItemPicture only
 * looks it up. The table owns nothing, so it has to be emptied when the pool's pictures go.
 */
#include "core/records/item_pictures.h"

#include <array>
#include <string>

#include "core/data/scenario_paths.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/graphics/picture_pool.h"

namespace {

constexpr int32_t kItemPictureTypes = 9;
// Type t shows the picture of layout 23 + t.
constexpr int32_t kFirstItemPictureLayout = 24;

std::array<PixelBuffer*, kItemPictureTypes> gDefaultItemPictures{};

}  // namespace

void InitDefaultItemPictures() {
  // Every slot is written, null included, so a repeated call leaves no pointer from an earlier
  // fill. Type 1 reads layout 24 + 1 - 1 = 24 into slot 0.
  for (int32_t type = 1; type <= kItemPictureTypes; ++type) {
    PixelBuffer* picture = nullptr;
    const InterfaceLayout* layout = GetInterfaceLayout(kFirstItemPictureLayout + type - 1);
    if (layout != nullptr && !layout->GetPictureName().empty()) picture = GetPictureByName(layout->GetPictureName());
    gDefaultItemPictures[static_cast<size_t>(type - 1)] = picture;
  }
}

void FreeDefaultItemPictures() { gDefaultItemPictures.fill(nullptr); }

PixelBuffer* GetDefaultItemPicture(int32_t type) {
  if (type < 1 || type > kItemPictureTypes) return nullptr;
  return gDefaultItemPictures[static_cast<size_t>(type - 1)];
}

PixelBuffer* GetPictureByName(std::string_view name) {
  if (name.empty()) return nullptr;
  const std::string path = GetPicturePath(name);
  if (path.empty()) return nullptr;
  return GetCachedPicture(path);
}
