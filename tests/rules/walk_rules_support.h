#pragma once
// Characters walking on a small map: the rules fixture with the picture
// pools, an archive holding a walker animation for eight and one for four
// directions, a grid map drawn as text, and characters placed on it with
// their own sprites.
#include <memory>
#include <string>
#include <vector>

#include "core/rules/character.h"
#include "tests/rules/rules_test_support.h"
#include "world/map.h"

namespace kqtest {

// Pictures/man.bmp with the animations walk8.zan (mode 0) and walk4.zan
// (mode 3) over it.
std::string WalkerArchiveBytes();

enum class Directions : uint8_t { kEight, kFour };

class WalkingTest : public RulesTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A grid map ('#' blocked) that becomes gCurrentMap.
  Map& MakeMap(const std::vector<std::string>& rows);
  // A character standing on (x, y) with a sprite at the cell's centre whose
  // current animation moves in the given directions; the test owns it.
  Character& Walker(int32_t x, int32_t y, Directions directions = Directions::kEight);
  // The same, one of the map's living characters (the map owns it).
  Character& MapWalker(int32_t x, int32_t y, Directions directions = Directions::kEight);
  // Gives a character (the player too) a sprite of its own at its cell.
  void GiveSprite(Character& character, Directions directions = Directions::kEight);
  // Ends every sprite motion as if the step's frames had played.
  static void Settle(Character& character);

  std::unique_ptr<Map> map;

 private:
  // The sprites belong to the test: the map's characters let go of theirs.
  void DetachMapSprites();
  std::vector<std::unique_ptr<Character>> walkers_;
  std::vector<std::unique_ptr<MapSprite>> sprites_;
};

}  // namespace kqtest
