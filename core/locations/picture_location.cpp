/*
 * Shows a full-screen picture with sprites placed by events on two scene layers, and turns clicks
 * on it into events or into entering another location. The constructor only reads the stored
 * record; Enter pushes the return entry, builds the layers, loads the picture and runs the entry
 * events, and Leave takes the screen part down again. While the place is active, Step offers a
 * click to the layout, the sprites and the click areas in that order, and Draw refills the sprite
 * layer from the sprite list. Events run on the way can leave the place or change its sprites, so
 * little is kept across them.
 */
#include "core/locations/picture_location.h"

#include <algorithm>

#include "core/app/hot_keys.h"
#include "core/app/input_state.h"
#include "core/app/main_loop.h"
#include "core/data/data_files.h"
#include "core/data/data_stream.h"
#include "core/data/scenario_paths.h"
#include "core/data/text_utils.h"
#include "core/locations/location_return.h"
#include "core/records/record_lists.h"
#include "core/script/event.h"
#include "core/script/event_run_state.h"
#include "core/script/retire_list.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/graphics/picture_loading.h"
#include "presentation/graphics/pixel_buffer.h"
#include "world/image_slot.h"
#include "world/map_sprite.h"

// Leave does not reset this, so it may name a location that is no longer active; Leave's own test
// for that makes the call in Enter do nothing then.
PictureLocation* gOpenPictureLocation = nullptr;

namespace {

// A coordinate of ChangeSprite that stays as it is.
constexpr int32_t kKeepCoordinate = 32767;
// In ChangeSprite this name leaves the event as it is; a sprite that holds it as its event takes
// no clicks.
constexpr const char* kKeepEvent = ":";
constexpr int32_t kPortraitArea = 0;
constexpr int32_t kFirstButtonArea = 30;
constexpr int32_t kLastButtonArea = 39;

// Looks the layer up anew at each use and gives null without a main scene, so callers test the
// result.
Layer* LayerOf(const LayerRef& ref) {
  Scene* scene = GetMainScene();
  return scene != nullptr ? scene->GetLayer(ref) : nullptr;
}

// A sprite takes clicks over its picture, edges included.
bool SpriteContains(const MapSprite& sprite, int32_t x, int32_t y) {
  const PixelBuffer* picture = sprite.GetShownPicture();
  if (picture == nullptr) return false;
  const int32_t left = TruncateToInt(sprite.drawnX);
  const int32_t top = TruncateToInt(sprite.drawnY);
  // Both far edges count: a picture 32 wide drawn at 10 takes x from 10 to 42.
  return x >= left && y >= top && x <= left + picture->width && y <= top + picture->height;
}

}  // namespace

PictureLocation::PictureLocation(DataStream& stream) : Location(stream) {
  ReadAmbientSounds(stream, ambientSounds_);
  useGlobalHotKeys_ = static_cast<int16_t>(stream.ReadInt16());
  hotKeys_ = std::make_unique<HotKeyList>(stream);
  SetHasLayout(stream.ReadInt16() != 0);
  // The cast gives the count its sign: a stored 0xFFFF becomes -1 and the loop reads no area.
  const int32_t count = static_cast<int16_t>(stream.ReadInt16());
  for (int32_t i = 0; i < count; ++i) {
    ClickArea area;
    stream.ReadString(area.targetName);
    area.rect.x = static_cast<int16_t>(stream.ReadInt16());
    area.rect.y = static_cast<int16_t>(stream.ReadInt16());
    area.rect.width = static_cast<int16_t>(stream.ReadInt16());
    area.rect.height = static_cast<int16_t>(stream.ReadInt16());
    clickAreas_.push_back(std::move(area));
  }
  stream.ReadString(entryEventName_);
  stream.ReadString(extraName_);
  entryEvent_ = ReadInlineEvent(stream);
  SetLoaded(true);
}

PictureLocation::~PictureLocation() {
  // Cleared only when it names this object, so destroying another location does not lose the open
  // one.
  if (gOpenPictureLocation == this) gOpenPictureLocation = nullptr;
  if (Scene* scene = GetMainScene()) {
    scene->RemoveLayer(spriteLayer_);
    scene->RemoveLayer(pictureLayer_);
  }
}

int32_t PictureLocation::Enter() {
  CompactMemory();
  ResetInput();
  // Pushed before SetCurrentLocation below, while the place being left is still the current one.
  PushLocationReturn();
  if (PictureLocation* open = gOpenPictureLocation) {
    // This also runs when the open location is this one, so that entering it again builds
    // everything afresh.
    open->Leave();
    // A picture location that replaces another does not stack it.
    if (GetCurrentLocation() == open) DropLocationReturn();
  }
  gOpenPictureLocation = this;
  SetCurrentLocation(this);
  Scene* scene = GetMainScene();
  if (scene != nullptr) scene->HideAllLayers();
  if (IsActive()) {
    for (const LayerRef* ref : {&pictureLayer_, &spriteLayer_}) {
      if (Layer* layer = LayerOf(*ref)) layer->visible = 1;
    }
    return 0;
  }
  if (scene != nullptr) {
    pictureLayer_ = scene->AddLayer(kLayerScreen);
    spriteLayer_ = scene->AddLayer(kLayerScreen);
  }
  // A location picture stays opaque: no transparency scan for it.
  const uint32_t flags = gPictureLoadFlags;
  gPictureLoadFlags &= ~kPictureLoadScanTransparency;
  picture_.reset(LoadDataPicture(GetLocationPicturePath(GetName())));
  // Put back at once: the flags are global, and later loads would otherwise skip the scan too.
  gPictureLoadFlags = flags;
  if (scene != nullptr) scene->ClearBackBuffer();

  layout_ = GetInterfaceLayout(kPictureLocationLayout);
  int32_t x = 0;
  int32_t y = 0;
  const LayoutArea* view = layout_ != nullptr ? layout_->GetArea(kViewArea) : nullptr;
  if (HasLayout() && layout_ != nullptr) {
    if (view != nullptr) {
      // The corner of the view area becomes the origin that Step subtracts from the mouse
      // position.
      viewOriginX_ = view->GetRect().x;
      viewOriginY_ = view->GetRect().y;
    }
    x = viewOriginX_;
    y = viewOriginY_;
  } else if (picture_ != nullptr && scene != nullptr && scene->GetBackBuffer() != nullptr) {
    // Without a layout the picture is centred: a back buffer 640 wide gives x 120 for a picture
    // 400 wide, and -80 for one 800 wide, which overhangs equally on both sides.
    x = (scene->GetBackBuffer()->width - picture_->width) / 2;
    y = (scene->GetBackBuffer()->height - picture_->height) / 2;
  }
  if (Layer* layer = LayerOf(pictureLayer_)) {
    layer->Clear();
    // Without its picture the screen shows no picture and the place goes on.
    if (picture_ != nullptr) {
      layer->SetSourcePicture(picture_.get());
      SpriteHandle handle = kNoSprite;
      layer->AddSprite(&handle, x, y);
    }
  }
  ClearSpriteLayer();

  // Active before its own events run, so that an event which moves on to
  // another place takes this one down with its Leave.
  SetActive(true);
  // Its events run in a row while the game they began in stands: one that
  // quit, or began, opened or ended a game, is the last.
  const GameWatch game;
  // The named event runs before the inline one, which follows even when the first moved on to
  // another place; only a change of game stops the row here.
  CallEventName(entryEventName_);
  if (game.Ended()) return 0;
  RunEventCopy(entryEvent_.get());
  // When the events left this place or opened another picture location, showing this layout or
  // loading these sounds would disturb the new place.
  if (game.Ended() || !IsActive() || gOpenPictureLocation != this) return 0;
  // When Show reports false the layout flag goes off, and Draw, ClickLayout and Leave then pass
  // the layout by.
  if (HasLayout() && layout_ != nullptr) SetHasLayout(layout_->Show());
  LoadLocationAmbientSounds(ambientSounds_);
  RunPluginLinks();
  FreeScratchBuffer();
  return 0;
}

void PictureLocation::Leave() {
  if (!IsActive()) return;
  viewOriginX_ = 0;
  viewOriginY_ = 0;
  // Must come while spriteLayer_ still names its layer, which is emptied before the sprites go.
  RemoveAllSprites();
  ResetInput();
  if (Scene* scene = GetMainScene()) {
    // The layers go before picture_ is freed, because the picture layer was given that buffer as
    // its source.
    scene->RemoveLayer(spriteLayer_);
    scene->RemoveLayer(pictureLayer_);
    scene->ClearBackBuffer();
  }
  spriteLayer_ = LayerRef{};
  pictureLayer_ = LayerRef{};
  picture_.reset();
  SetActive(false);
  if (HasLayout() && layout_ != nullptr) layout_->Hide();
  // The layout is borrowed, not owned; Enter fetches it again. ClickLayout tests for this null
  // after running an event.
  layout_ = nullptr;
  CompactMemory();
}

// The layer is given pictures held by the sprites, so it is emptied whenever a sprite is removed;
// the next Draw fills it again.
void PictureLocation::ClearSpriteLayer() {
  if (Layer* layer = LayerOf(spriteLayer_)) layer->Clear();
}

void PictureLocation::Draw() {
  // The sheet's texts follow the player every frame.
  if (HasLayout() && layout_ != nullptr) layout_->UpdateCharacterTexts();
  Layer* layer = LayerOf(spriteLayer_);
  if (layer == nullptr) return;
  layer->Clear();
  for (const auto& sprite : sprites_) {
    const PixelBuffer* picture = sprite->GetShownPicture();
    if (picture == nullptr) continue;
    layer->SetSourcePicture(picture);
    SpriteHandle handle = kNoSprite;
    layer->AddSprite(&handle, TruncateToInt(sprite->drawnX), TruncateToInt(sprite->drawnY));
  }
}

void PictureLocation::Step() {
  if (!IsActive()) return;
  int32_t x = 0;
  int32_t y = 0;
  int32_t buttons = 0;
  GetMouseAndButtons(x, y, buttons);
  x -= viewOriginX_;
  y -= viewOriginY_;
  // The location's own hot keys come first; the global list is asked only when none of them fired
  // and the record allows it.
  bool fired = hotKeys_ != nullptr && hotKeys_->Check(GameKeyInput());
  if (!fired && useGlobalHotKeys_ != 0) {
    if (HotKeyList* global = GetGlobalHotKeyList()) fired = global->Check(GameKeyInput());
  }
  if (fired) ResetInput();
  // A hot key's event may have left the place: nothing more of it is touched.
  if (!WasClicked() || !IsActive()) return;
  if (ClickLayout(x, y)) return;
  if (!IsActive() || ClickSprites(x, y)) return;
  ClickAreas(x, y);
}

bool PictureLocation::ClickLayout(int32_t x, int32_t y) {
  if (!HasLayout() || layout_ == nullptr) return false;
  const LayoutArea* portrait = layout_->GetArea(kPortraitArea);
  if (portrait != nullptr && portrait->ContainsPoint(x, y)) {
    // Cleared before the event runs, so that a screen the event opens does not see the same click.
    ClearClick();
    CallEventName("MainPortrait");
    // While the place stands, a portrait click goes on to the buttons, and to sprites and areas
    // when no button is hit.
    if (!IsActive() || layout_ == nullptr) return true;
  }
  for (int32_t area = kFirstButtonArea; area <= kLastButtonArea; ++area) {
    const LayoutArea* button = layout_->GetArea(area);
    if (button != nullptr && button->ContainsPoint(x, y)) {
      ClearClick();
      // Area 34 calls the event "MapButton34".
      CallEventName("MapButton" + std::to_string(area));
      return true;
    }
  }
  return false;
}

bool PictureLocation::ClickSprites(int32_t x, int32_t y) {
  // Searched from the sprite added first, so where two overlap the older one gets the click.
  for (const auto& sprite : sprites_) {
    if (sprite->eventName.empty() || sprite->eventName == kKeepEvent || !SpriteContains(*sprite, x, y)) continue;
    // Copied, because the event may change or remove this very sprite. For the same reason the
    // loop is left right after the call.
    const std::string eventName = sprite->eventName;
    ClearClick();
    CallEventName(eventName);
    return true;
  }
  return false;
}

void PictureLocation::ClickAreas(int32_t x, int32_t y) {
  for (const ClickArea& area : clickAreas_) {
    if (!area.rect.ContainsPoint(x, y)) continue;
    Location* target = LocationExists(area.targetName) ? FindLocationByName(area.targetName) : nullptr;
    if (target != nullptr) {
      ClearClick();
      target->Enter();
    }
    // The first area under the point decides, even when its target does not exist; areas
    // overlapping it are not tried.
    break;
  }
  // As the last stage this uses up the click even when nothing was hit, so the next step does not
  // take it again.
  ClearClick();
}

// Names are not checked for duplicates: a second sprite of the same name is added, and changing or
// removing by name reaches only the first.
void PictureLocation::AddSprite(const std::string& name, const std::string& pictureName, int32_t x, int32_t y,
                                const std::string& eventName) {
  auto sprite = std::make_unique<MapSprite>();
  sprite->SetImageSlot(new ImageSlot(GetPicturePath(pictureName)), SlotOwnership::kOwned);
  sprite->SetPosition(x, y);
  sprite->name = name;
  sprite->eventName = eventName;
  sprites_.push_back(std::move(sprite));
  if (Scene* scene = GetMainScene()) scene->ClearBackBuffer();
}

void PictureLocation::ChangeSprite(const std::string& name, const std::string& pictureName, int32_t x, int32_t y,
                                   const std::string& eventName) {
  const auto it = std::find_if(sprites_.begin(), sprites_.end(), [&](const auto& s) { return s->name == name; });
  if (it != sprites_.end()) {
    MapSprite& sprite = **it;
    const std::string path = GetPicturePath(pictureName);
    const ImageSlot* slot = sprite.GetImageSlot();
    if (slot == nullptr || path != slot->GetPath()) {
      // A slot made from a loaded picture holds no path: the next change
      // loads again. A picture that does not load keeps the old slot.
      if (PixelBuffer* picture = LoadDataPicture(path)) {
        sprite.SetImageSlot(new ImageSlot(picture, PictureOwnership::kOwned), SlotOwnership::kOwned);
      }
    }
    if (eventName != kKeepEvent) sprite.eventName = eventName;
    // A call with x 32767 and y 40 moves the sprite to y 40 and keeps its x.
    if (x != kKeepCoordinate) sprite.SetX(x);
    if (y != kKeepCoordinate) sprite.SetY(y);
  }
  if (Scene* scene = GetMainScene()) scene->ClearBackBuffer();
}

void PictureLocation::RemoveSpriteByName(const std::string& name) {
  const auto it = std::find_if(sprites_.begin(), sprites_.end(), [&](const auto& s) { return s->name == name; });
  if (it == sprites_.end()) return;
  // A sprite's own event may be the one running: it goes to the retire list.
  Retire(it->release());
  // release() left an empty pointer behind; it must go before Draw or ClickSprites walks the list,
  // as they test for none.
  sprites_.erase(it);
  ClearSpriteLayer();
}

void PictureLocation::RemoveAllSprites() {
  ClearSpriteLayer();
  for (auto& sprite : sprites_) Retire(sprite.release());
  sprites_.clear();
}
