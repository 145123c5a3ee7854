/*
 * Turns a character's values into the 28 sheet texts and paints them over the interface frame.
 * MakeCharacterSheetTexts fixes the row order, and BuildCharacterTexts pairs each row with its
 * layout area. The build must come first, since UpdateCharacterTexts compares fresh rows with the
 * texts the build left and does nothing while there are none. Both end in DrawTexts, which
 * rebuilds the whole text layer, portrait included.
 */
#include "presentation/dialogs/character_sheet.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "core/app/main_loop.h"
#include "core/locations/location.h"
#include "core/records/character_class.h"
#include "core/records/race.h"
#include "core/rules/character.h"
#include "core/rules/player_queries.h"
#include "core/script/event_numbers.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/graphics/bit_mask.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/scene.h"

namespace {

// Keeps the scene's current layer across drawing into another one.
class SavedCurrentLayer {
 public:
  explicit SavedCurrentLayer(Scene& scene) : scene_(scene), saved_(scene.GetCurrentLayerRef()) {}
  ~SavedCurrentLayer() { scene_.SetCurrentLayer(saved_); }
  SavedCurrentLayer(const SavedCurrentLayer&) = delete;
  SavedCurrentLayer& operator=(const SavedCurrentLayer&) = delete;

 private:
  Scene& scene_;
  LayerRef saved_;
};

std::string NameOf(const ScenarioRecord* record) { return record != nullptr ? record->GetName() : std::string(); }

}  // namespace

int32_t MissingExperience(const Character& character) {
  // Subtracting in 64 bits keeps a negative experience from overflowing before the clamp. A need
  // of 1000 with 1200 held gives -200, answered as 0; with -5 held it gives 1005.
  const int64_t missing = int64_t{CutExperience(character.GetNextLevelExperience())} - character.experience;
  return static_cast<int32_t>(std::clamp<int64_t>(missing, 0, std::numeric_limits<int32_t>::max()));
}

CharacterSheetTexts MakeCharacterSheetTexts(const Character* c) {
  CharacterSheetTexts rows;
  if (c == nullptr) return rows;
  // These fill rows 1 to 14. The position in the array decides the area a value is drawn in, so
  // inserting or moving one shifts the rows after it: gold is row 21 and lands in area 22.
  const int32_t numbers[] = {
      c->stamina,       c->maxStamina, c->magic,      c->maxMagic,    c->maxDamage,
      c->naturalProtection,
      c->strength,      c->dexterity,  c->vitality,   c->wisdom,      c->karma,
      c->luck,          c->speed,      c->perception,
  };
  size_t row = 0;
  rows[row++] = c->GetName();
  for (const int32_t value : numbers) rows[row++] = FormatEventNumber(value);
  rows[row++] = NameOf(c->GetRace());
  rows[row++] = NameOf(c->GetClass());
  rows[row++] = FormatEventNumber(c->level);
  rows[row++] = FormatEventNumber(c->experience);
  rows[row++] = FormatEventNumber(CutExperience(c->GetNextLevelExperience()));
  rows[row++] = FormatEventNumber(MissingExperience(*c));
  rows[row++] = FormatEventNumber(c->gold);
  for (const int32_t value : {int32_t{c->baseNaturalProtection}, int32_t{c->chemicalProtection},
                              int32_t{c->fireProtection}, int32_t{c->coldProtection},
                              int32_t{c->electricalProtection}}) {
    rows[row++] = FormatEventNumber(value);
  }
  // The last row, 27, comes from the current location and not from the character, but it is still
  // left empty when there is no character.
  rows[row++] = NameOf(GetCurrentLocation());
  return rows;
}

void InterfaceLayout::BuildCharacterTexts() {
  texts_.clear();
  texts_.reserve(30);
  // Without both the picture and its mask there is nothing to test against, so every text counts
  // as in use.
  const bool masked = gInterfacePicture != nullptr && gInterfaceMask != nullptr;
  const CharacterSheetTexts rows = MakeCharacterSheetTexts(GetPlayer());
  for (int32_t row = 0; row < kCharacterSheetRows; ++row) {
    texts_.push_back(LayoutText{rows[static_cast<size_t>(row)], CharacterSheetArea(row), !masked});
  }
  if (masked) {
    // Only texts whose areas reach onto the frame are ever drawn; rectangles
    // that merely touch the mask's set bounds stay off.
    const IntRect bounds = *gInterfaceMask->GetSetBounds();
    for (LayoutText& text : texts_) {
      const LayoutArea* area = GetArea(text.area);
      text.inUse = area != nullptr && area->GetRect().Overlaps(bounds);
    }
  }
  DrawTexts();
}

void InterfaceLayout::UpdateCharacterTexts() {
  if (texts_.empty()) return;
  const CharacterSheetTexts rows = MakeCharacterSheetTexts(GetPlayer());
  bool changed = false;
  for (size_t k = 0; k < texts_.size() && k < rows.size(); ++k) {
    LayoutText& text = texts_[k];
    // Index k means the same row in both arrays because the build pushed the texts in row order. A
    // text not in use keeps its old string, which does no harm as it is not drawn.
    if (!text.inUse || text.text == rows[k]) continue;
    text.text = rows[k];
    changed = true;
  }
  // Several changes in one frame give one redraw.
  if (changed) DrawTexts();
}

void InterfaceLayout::DrawTexts() {
  Scene* scene = gMainScene;
  if (scene == nullptr) return;
  // Restores the caller's layer on the early return below as well as at the end.
  SavedCurrentLayer saved(*scene);
  scene->SetCurrentLayer(backgroundLayer_);
  if (Layer* background = scene->GetCurrentLayer()) background->dirty = 1;
  scene->SetCurrentLayer(textLayer_);
  Layer* layer = scene->GetCurrentLayer();
  if (layer == nullptr) return;
  // The old copy stays alive until the layer no longer shows it.
  layer->Clear();
  shownPortrait_.reset();
  ++textDraws_;
  const Character* player = GetPlayer();
  const LayoutArea* portraitArea = GetArea(kPortraitArea);
  const PixelBuffer* portrait = player != nullptr ? player->GetPortrait() : nullptr;
  if (portrait != nullptr && portraitArea != nullptr) {
    // The sprite shows a copy owned by the layout, so it does not depend on the character's own
    // buffer staying alive or unchanged until the next redraw. If the copy fails, the texts are
    // still drawn without a portrait.
    auto copy = std::make_unique<PixelBuffer>();
    if (copy->CopyRect(*portrait, IntRect{0, 0, portrait->width, portrait->height}, CopyRectMode::kCopy) == kPixelStatusOk) {
      shownPortrait_ = std::move(copy);
      layer->SetSourcePicture(shownPortrait_.get());
      layer->AddSprite(nullptr, portraitArea->GetRect().x, portraitArea->GetRect().y);
    }
  }
  // The first font stays selected afterwards, as the sheet always left it.
  scene->currentFont = scene->GetFont(0);
  for (const LayoutText& text : texts_) {
    const LayoutArea* area = GetArea(text.area);
    if (!text.inUse || text.text.empty() || area == nullptr) continue;
    // Texts start 2 pixels inside their area: one at (100, 40) is written at (102, 42).
    scene->DrawTextAt(area->GetRect().x + 2, area->GetRect().y + 2, text.text);
  }
}
