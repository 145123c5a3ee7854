#pragma once
// Characters on a map for the rules tests: a scene with the game's text
// fonts, a 20 x 20 map of 32-pixel cells with three levels and a top layer,
// pictures and an animated sprite in the scenario archive, and sprites made
// from them.
#include <memory>
#include <string>
#include <vector>

#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/rules/rules_test_support.h"

class Map;
class MapSprite;
class Scene;

namespace kqtest {

// "Pictures/hero.zan": four animations of mode 1 with eight frames each (one
// per direction), a collision circle of radius 10 centred (2, 3) from the
// base. "Pictures/flat.bmp": a still 6 x 4 picture without a circle.
class MapRulesTest : public RulesTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A sprite of the picture at the base position, owning its image slot.
  static MapSprite* MakeSprite(const std::string& picture, int32_t x, int32_t y);

  std::unique_ptr<Scene> scene;
  std::unique_ptr<Map> map;
};

// A spell: cost, duration, target kind, effect kind, the range band and the
// amount band, shown with the picture.
SpellSpec MapSpell(int16_t cost, int16_t duration, int16_t targetKind, int16_t effectKind, int16_t rangeMin,
                   int16_t rangeMax, int16_t amountMin = 0, int16_t amountMax = 0,
                   const std::string& picture = "");

// The archive's "pictures" folder of the fixture (character_map_pictures.cpp:
// the world's builder and the records' builder cannot share a file).
std::vector<MemberSpec> CharacterMapPictures();

// Runs the actions as one event, each padded to its row's parameter count.
void RunActions(const std::vector<ActionSpec>& actions);

}  // namespace kqtest
