/*
 * Adds picture pools and an archive of walker animations to the rules fixture, then places
 * characters with sprites on a small map. The fixture owns the sprites it makes and characters
 * only borrow them, so those pointers are cleared before a character or its map is destroyed.
 */
#include "tests/fixtures/picture_pools.h"
#include "tests/rules/walk_rules_support.h"

#include "core/data/data_files.h"
#include "presentation/graphics/picture_pool.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/grid_map.h"
#include "world/image_slot.h"
#include "world/map_sprite.h"

namespace kqtest {

namespace {

PixelBuffer* LoadFromData(const std::string& name, int* status) { return LoadDataPicture(name, status); }

}  // namespace

void WalkingTest::SetUp() {
  RulesTest::SetUp();
  SetPictureLoader(&LoadFromData);
  gPermanentPicturePool = CreatePicturePool(kPicturePoolKindPermanent);
  gGamePicturePool = CreatePicturePool(kPicturePoolKindGame);
  SelectPicturePool(gGamePicturePool);
  SetScenarioArchive(std::make_unique<DataArchive>(MemoryStreamOf(WalkerArchiveBytes())));
}

void WalkingTest::TearDown() {
  // Borrowed pointers go first, then the walkers, the map and the sprites. The pools are deleted
  // last, once no sprite is left that shows their pictures.
  for (auto& walker : walkers_) walker->sprite = nullptr;
  if (gPlayer != nullptr) gPlayer->sprite = nullptr;
  walkers_.clear();
  DetachMapSprites();
  map.reset();
  sprites_.clear();
  RulesTest::TearDown();
  kqtest::DeletePicturePoolsAndLoader();
}

void WalkingTest::DetachMapSprites() {
  if (map == nullptr) return;
  for (Character* c : map->characters) c->sprite = nullptr;
  for (Character* c : map->deadCharacters) c->sprite = nullptr;
}

Map& WalkingTest::MakeMap(const std::vector<std::string>& rows) {
  // The assignment below destroys the old map and its characters, so they must let go of their
  // sprites before it.
  DetachMapSprites();
  map = MakeGridMap(rows);
  return *map;
}

void WalkingTest::GiveSprite(Character& character, Directions directions) {
  auto sprite = std::make_unique<MapSprite>();
  sprite->SetImageSlot(
      new ImageSlot(directions == Directions::kFour ? "Pictures/walk4.zan" : "Pictures/walk8.zan"),
      SlotOwnership::kOwned);
  sprite->SetAnimation(0, PlayOnce::kNo);
  // Without a map a cell counts as 32 pixels: tile (2, 1) puts the sprite at (80, 48).
  const int32_t cell = map != nullptr ? map->cellWidth : 32;
  sprite->SetPosition(character.tileX * cell + cell / 2, character.tileY * cell + cell / 2);
  character.sprite = sprite.get();
  sprites_.push_back(std::move(sprite));
}

Character& WalkingTest::Walker(int32_t x, int32_t y, Directions directions) {
  // Each walker is allocated separately, so references handed out earlier stay valid when the
  // vector grows.
  walkers_.push_back(std::make_unique<Character>());
  Character& c = *walkers_.back();
  c.tileX = x;
  c.tileY = y;
  GiveSprite(c, directions);
  return c;
}

// MakeMap must come first, since the character is added to that map's list.
Character& WalkingTest::MapWalker(int32_t x, int32_t y, Directions directions) {
  auto* c = new Character();
  c->tileX = x;
  c->tileY = y;
  GiveSprite(*c, directions);
  map->characters.push_back(c);
  return *c;
}

void WalkingTest::Settle(Character& character) {
  if (character.sprite == nullptr) return;
  character.sprite->playing = 0;
  character.sprite->playingOnce = 0;
}

}  // namespace kqtest
