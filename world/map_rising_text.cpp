// Texts that rise over the map: the money and the item taken, and the
// experience an encounter gave.
#include <string_view>

#include "presentation/graphics/layer.h"
#include "presentation/graphics/scene.h"
#include "world/map.h"

namespace {

constexpr int32_t kRiseDistance = 100;
constexpr float kRiseSpeed = 2.0f;

}  // namespace

void Map::ShowRisingText(int32_t x, int32_t y, std::string_view text, int32_t fontIndex) {
  if (text.empty() || gSceneInstance == nullptr) return;
  Scene& scene = *gSceneInstance;
  Layer* top = scene.GetLayer(topLayer);
  if (top == nullptr) return;
  const LayerRef saved = scene.GetCurrentLayerRef();
  scene.SetCurrentLayer(topLayer);
  BitmapFont* const savedFont = scene.currentFont;
  if (BitmapFont* font = scene.GetFont(fontIndex)) scene.currentFont = font;
  top->StartMove(0, -kRiseDistance, kRiseSpeed);
  scene.DrawTextAt(x, y, text);
  top->StopMove();
  scene.currentFont = savedFont;
  scene.SetCurrentLayer(saved);
}
