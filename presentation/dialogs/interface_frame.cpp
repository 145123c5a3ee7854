// Showing a location's interface frame: the interface picture built from the
// layout's picture and the mask picture of layout 20, and the two screen
// layers of the main scene that show it.
#include <algorithm>

#include "core/app/main_loop.h"
#include "core/data/data_files.h"
#include "core/data/scenario_paths.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/graphics/bit_mask.h"
#include "presentation/graphics/picture_loading.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/pixel_ops.h"

namespace {

// Loads a picture of the scenario's "Pictures/" as opaque pixels.
std::unique_ptr<PixelBuffer> LoadOpaquePicture(const std::string& name) {
  if (name.empty()) return nullptr;
  const uint32_t saved = gPictureLoadFlags;
  gPictureLoadFlags &= ~kPictureLoadScanTransparency;
  std::unique_ptr<PixelBuffer> picture(LoadDataPicture(GetPicturePath(name)));
  gPictureLoadFlags = saved;
  return picture;
}

// Clears the mask's bits inside the rectangle (mask coordinates), cut to the mask.
void ClearMaskRect(BitMask& mask, IntRect rect) {
  rect.ClipTo(IntRect{0, 0, mask.GetWidth(), mask.GetHeight()});
  if (rect.IsEmpty()) return;
  mask.Lock();
  if (uint8_t* bits = mask.GetBits()) {
    for (int32_t y = rect.y; y < rect.Bottom(); ++y) {
      uint8_t* row = bits + static_cast<size_t>(y) * mask.GetRowBytes();
      for (int32_t x = rect.x; x < rect.Right(); ++x) row[x / 8] = static_cast<uint8_t>(row[x / 8] & ~(1u << (x % 8)));
    }
  }
  mask.Unlock();
}

// Keeps only the mask's bits that lie on the picture.
void ClearOutside(BitMask& mask, int32_t width, int32_t height) {
  const int32_t mw = mask.GetWidth(), mh = mask.GetHeight();
  if (mw > width) ClearMaskRect(mask, IntRect{width, 0, mw - width, mh});
  if (mh > height) ClearMaskRect(mask, IntRect{0, height, mw, mh - height});
}

// The mask of the interface picture: layout 20's picture (black is off the
// frame), else every pixel of the picture but the view area of the layout.
std::unique_ptr<BitMask> BuildMask(const PixelBuffer& picture, const InterfaceLayout& layout) {
  const InterfaceLayout* maskLayout = GetInterfaceLayout(kInterfaceMaskLayout);
  std::unique_ptr<PixelBuffer> maskPicture = maskLayout != nullptr ? LoadOpaquePicture(maskLayout->GetPictureName()) : nullptr;
  std::unique_ptr<BitMask> mask;
  if (maskPicture != nullptr) {
    mask = std::make_unique<BitMask>(*maskPicture, PixelColor{0, 0, 0, 0});
  } else {
    mask = std::make_unique<BitMask>(picture.width, picture.height, MaskFill::kSet);
    if (const LayoutArea* view = layout.GetArea(kViewArea)) {
      IntRect hole = view->GetRect();
      hole.x = SaturateToInt32(int64_t{hole.x} - mask->GetBounds()->x);
      hole.y = SaturateToInt32(int64_t{hole.y} - mask->GetBounds()->y);
      ClearMaskRect(*mask, hole);
    }
  }
  if (!mask->HasBlock()) return nullptr;
  ClearOutside(*mask, picture.width, picture.height);
  mask->ComputeSetBounds();
  return mask;
}

void BuildInterfacePicture(const InterfaceLayout& layout) {
  std::unique_ptr<PixelBuffer> picture = LoadOpaquePicture(layout.GetPictureName());
  // A picture that cannot be loaded leaves the previous frame in place, and
  // the name is not tried again.
  if (picture == nullptr) return;
  std::unique_ptr<BitMask> mask = BuildMask(*picture, layout);
  if (mask == nullptr) {
    gInterfacePicture = std::move(picture);
    gInterfaceMask.reset();
    return;
  }
  IntRect cut = *mask->GetSetBounds();
  cut.ClipTo(IntRect{0, 0, picture->width, picture->height});
  auto framed = std::make_shared<PixelBuffer>();
  if (!cut.IsEmpty()) {
    mask->Lock();
    ApplyBitMask(*picture, PixelPoint{cut.x, cut.y}, *mask, cut);
    mask->Unlock();
    framed->CopyRect(*picture, cut, CopyRectMode::kCopy);
  }
  gInterfacePicture = std::move(framed);
  gInterfaceMask = std::move(mask);
}

}  // namespace

InterfaceLayout::~InterfaceLayout() { Hide(); }

bool InterfaceLayout::Show() {
  if (pictureName_.empty()) {
    gInterfacePictureName.clear();
    gInterfaceMask.reset();
    gInterfacePicture.reset();
  } else if (pictureName_ != gInterfacePictureName) {
    gInterfacePictureName = pictureName_;
    BuildInterfacePicture(*this);
  }
  if (gInterfacePicture == nullptr) return false;
  Scene* scene = gMainScene;
  if (scene == nullptr) return false;
  const LayerRef saved = scene->GetCurrentLayerRef();
  if (scene->GetLayer(backgroundLayer_) != nullptr) {
    scene->SetCurrentLayer(backgroundLayer_);
    scene->GetCurrentLayer()->Clear();
  } else {
    backgroundLayer_ = scene->AddLayer(kLayerScreen);
    scene->SetCurrentLayer(backgroundLayer_);
  }
  shownPicture_ = gInterfacePicture;
  if (Layer* layer = scene->GetCurrentLayer()) {
    const IntRect* bounds = gInterfaceMask != nullptr ? gInterfaceMask->GetSetBounds() : nullptr;
    layer->SetSourcePicture(shownPicture_.get());
    layer->AddSprite(nullptr, bounds != nullptr ? bounds->x : 0, bounds != nullptr ? bounds->y : 0);
    layer->ComputeCoverRegions();
  }
  if (scene->GetLayer(textLayer_) != nullptr) {
    scene->SetCurrentLayer(textLayer_);
    scene->GetCurrentLayer()->Clear();
  } else {
    textLayer_ = scene->AddLayer(kLayerScreen);
  }
  scene->SetCurrentLayer(saved);
  BuildCharacterTexts();
  return true;
}

void InterfaceLayout::Hide() {
  if (gMainScene != nullptr) {
    if (backgroundLayer_.added != 0) gMainScene->RemoveLayer(backgroundLayer_);
    if (textLayer_.added != 0) gMainScene->RemoveLayer(textLayer_);
  }
  backgroundLayer_ = LayerRef{};
  textLayer_ = LayerRef{};
  shownPicture_.reset();
  shownPortrait_.reset();
  texts_.clear();
}

void InterfaceLayout::ShowLayers() {
  Scene* scene = gMainScene;
  if (scene == nullptr) return;
  for (const LayerRef& ref : {backgroundLayer_, textLayer_}) {
    Layer* layer = scene->GetLayer(ref);
    if (layer == nullptr) continue;
    const LayerRef saved = scene->GetCurrentLayerRef();
    scene->SetCurrentLayer(ref);
    layer->visible = 1;
    layer->dirty = 1;
    scene->SetCurrentLayer(saved);
  }
}

bool InterfaceLayout::IsOnInterface(int32_t x, int32_t y) {
  return gInterfaceMask != nullptr && gInterfaceMask->IsSet(x, y);
}
