/*
 * Builds the map picture once, in the constructor, and shows it through the dialog's picture
 * control. The pooled picture is copied, characters are painted into the copy, and the explored
 * mask is applied last, so it covers the marks as well. Draw then adds the player's marker as a
 * sprite over the control, and the destructor detaches the picture before it is freed.
 */
#include "presentation/dialogs/map_view_dialog.h"

#include <algorithm>

#include "core/data/scenario_paths.h"
#include "presentation/dialogs/control.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/graphics/bit_mask.h"
#include "presentation/graphics/picture_loading.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/pixel_ops.h"
#include "presentation/graphics/scene.h"

namespace {

constexpr int32_t kMapViewLayout = 23;
constexpr float kMapViewInputDelayMs = 1000.0f;
// Blue, green, red, alpha.
constexpr PixelColor kLivingColour{0, 0, 255, 255};
constexpr PixelColor kOtherColour{255, 0, 0, 255};

// The loading flags are global, so the scan flag is set only for this one load and the previous
// flags are put back. An empty path gives null.
PixelBuffer* PoolPicture(const std::string& path, bool scanTransparency) {
  const uint32_t flags = gPictureLoadFlags;
  if (scanTransparency) {
    gPictureLoadFlags |= kPictureLoadScanTransparency;
  } else {
    gPictureLoadFlags &= ~kPictureLoadScanTransparency;
  }
  PixelBuffer* picture = path.empty() ? nullptr : GetCachedPicture(path);
  gPictureLoadFlags = flags;
  return picture;
}

// A map of no columns or rows places nothing on the picture.
bool HasCells(const MapViewFacts& facts) { return facts.hasMap && facts.columns > 0 && facts.rows > 0; }

// Divides by columns and rows, so callers check HasCells first. Positions are scaled from the
// whole picture so that rounding does not add up: at 320 pixels and 50 columns a cell is 6 wide,
// yet column 49 starts at 313, not at 294.
void MarkCharacters(PixelBuffer& picture, const MapViewFacts& facts, MarkLiving living, MarkOthers others) {
  const int64_t pw = picture.width;
  const int64_t ph = picture.height;
  // A picture with fewer pixels than the map has cells would give size 0; each mark stays at least
  // one pixel.
  const int64_t cw = std::max<int64_t>(pw / facts.columns, 1);
  const int64_t ch = std::max<int64_t>(ph / facts.rows, 1);
  const IntRect whole{0, 0, picture.width, picture.height};
  for (const MapViewFacts::Mark& mark : facts.characters) {
    // A living character whose own marking is off still gets the other colour when the others are
    // marked.
    const PixelColor* colour = nullptr;
    if (mark.living && living == MarkLiving::kYes) {
      colour = &kLivingColour;
    } else if (others == MarkOthers::kYes) {
      colour = &kOtherColour;
    }
    if (colour == nullptr) continue;
    IntRect cell{static_cast<int32_t>(mark.x * pw / facts.columns), static_cast<int32_t>(mark.y * ph / facts.rows),
                 static_cast<int32_t>(cw), static_cast<int32_t>(ch)};
    // A character off the map's grid would mark outside the picture.
    cell.ClipTo(whole);
    if (cell.width > 0 && cell.height > 0) FillPixelRect(picture, cell, *colour);
  }
}

}  // namespace

MapViewDialog::MapViewDialog(const std::string& name, const std::string& pictureName, const std::string& markerName,
                             MarkLiving markLiving, MarkOthers markOthers, ApplyExplored applyExplored,
                             MapViewFacts facts)
    : Dialog(kMapViewLayout, {kControlPicture}, DialogPicturePool::kCurrent), name_(name), facts_(std::move(facts)) {
  inputDelay_ = kMapViewInputDelayMs;
  closeOnTab_ = true;
  const std::string path = pictureName.empty() ? GetLocationPicturePath(name) : GetPicturePath(pictureName);
  if (const PixelBuffer* pooled = PoolPicture(path, false)) {
    // The pooled picture is shared, so marks and mask go into a private copy. If copying fails,
    // picture_ stays null and the steps below skip their work.
    picture_ = std::make_unique<PixelBuffer>();
    if (picture_->CopyFrom(*pooled) != 0) picture_.reset();
  }
  if (picture_ != nullptr && HasCells(facts_) && !facts_.characters.empty() &&
      (markLiving == MarkLiving::kYes || markOthers == MarkOthers::kYes)) {
    MarkCharacters(*picture_, facts_, markLiving, markOthers);
  }
  Control* control = GetControl(0);
  const IntRect r = control != nullptr ? control->GetRect() : IntRect{};
  if (applyExplored == ApplyExplored::kYes && picture_ != nullptr && facts_.explored != nullptr && r.width > 0 &&
      r.height > 0) {
    // The explored mask has one bit per cell; this copy is stretched to the control's size, so
    // that its bits line up with pixels.
    BitMask scaled(r.width, r.height, *facts_.explored);
    scaled.SetOrigin(0, 0);
    // The mask covers the picture at most, whatever the control's size.
    const IntRect over{0, 0, std::min(r.width, picture_->width), std::min(r.height, picture_->height)};
    scaled.Lock();
    ApplyBitMask(*picture_, PixelPoint{0, 0}, scaled, over);
    scaled.Unlock();
  }
  if (auto* shown = dynamic_cast<PictureControl*>(control)) shown->SetPicture(picture_.get(), PictureOwnership::kBorrowed);
  // The marker remains the pool's and is not freed here. It is null for an empty name, and Draw
  // then adds no marker.
  marker_ = PoolPicture(markerName.empty() ? std::string() : GetPicturePath(markerName), true);
  closeOnReturn_ = true;
  closeOnClick_ = true;
}

// picture_ is destroyed before the base class, so the control must let go of its borrowed pointer
// here, and the layer is emptied of what was drawn from it.
MapViewDialog::~MapViewDialog() {
  if (Scene* scene = gSceneInstance) {
    if (Layer* layer = scene->GetLayer(GetControlLayer())) layer->Clear();
  }
  if (auto* shown = dynamic_cast<PictureControl*>(GetControl(0))) shown->SetPicture(nullptr, PictureOwnership::kBorrowed);
}

void MapViewDialog::Draw() {
  // Tested before the base class draws, so that the marker is added only in a pass that really
  // redraws.
  if (!NeedsRedraw()) return;
  Dialog::Draw();
  Scene* scene = gSceneInstance;
  if (scene == nullptr || marker_ == nullptr || !HasCells(facts_)) return;
  Layer* layer = scene->GetLayer(GetControlLayer());
  const Control* control = GetControl(0);
  if (layer == nullptr || control == nullptr) return;
  const IntRect r = control->GetRect();
  // Scales the player's cell to the control, not to the picture, and takes the cell's upper left
  // corner. Cell 10 of 50 in a control 400 wide gives 80, and a marker 16 wide then starts at 72
  // from the control's left edge.
  const int32_t x = static_cast<int32_t>(int64_t{facts_.playerX} * r.width / facts_.columns);
  const int32_t y = static_cast<int32_t>(int64_t{facts_.playerY} * r.height / facts_.rows);
  const LayerRef saved = scene->GetCurrentLayerRef();
  scene->SetCurrentLayer(GetControlLayer());
  scene->SetSourcePicture(marker_);
  SpriteHandle handle = kNoSprite;
  layer->AddSprite(&handle, r.x + x - marker_->width / 2, r.y + y - marker_->height / 2);
  scene->SetCurrentLayer(saved);
}
