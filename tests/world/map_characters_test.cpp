// The map's characters: finding one at a point, cells that follow the
// sprites, the operations on every character, the player's sprite on the
// map, the view around the player, and the bars and rings drawn with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "core/data/text_utils.h"
#include "core/rules/character.h"
#include "core/saves/player_picture.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/scene.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/world/world_test_support.h"
#include "world/animation_def.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/path_finder.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

// Characters made here hold raw sprite pointers that the map's lists share. TearDown takes the
// sprites back into the fixture before the map and the player go, so each sprite is deleted once
// and after everything that points to it.
class MapCharactersTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // Tests rely on these sizes: plain.bmp is the 20 x 30 picture of every sprite made by Sprite,
    // and hero.bmp is told apart from it by its width of 10.
    Mount({PictureFile("plain.bmp", 20, 30), PictureFile("hero.bmp", 10, 12),
           {"round.zan", BuildAnimationDefBytes(AnimationDefSpec("r", {"plain.bmp"}, {PlainAnimation("a", 0, 0, 1)},
                                                                  1, 0, 0, 10, 0))}});
    map = OpenFieldMap(40, 20);
  }
  void TearDown() override {
    // The test keeps the sprites it gave: the characters let them go first.
    auto release = [&](Character* c) {
      // Nulling the character's pointer completes the handover. A null character or a corpse
      // without a sprite is passed over, so the same lambda serves both lists and an absent
      // player.
      if (c != nullptr && c->sprite != nullptr) {
        sprites.emplace_back(c->sprite);
        c->sprite = nullptr;
      }
    };
    // A test may already have destroyed the map; it must then have moved the characters' sprites
    // out itself.
    if (map != nullptr) {
      for (Character* c : map->characters) release(c);
      for (Character* c : map->deadCharacters) release(c);
      // These lists hold the same pointers as the characters do, so they are emptied too before
      // the map is destroyed.
      map->characterSprites.clear();
      map->solidSprites.clear();
    }
    // The player is in neither of the map's lists and needs its own release.
    release(gPlayer);
    map.reset();
    DeletePlayer();
    DrainRetired();
    sprites.clear();
    WorldTest::TearDown();
    // Destroying the map must also clear the global pointer to it, or the next test would start
    // with a dangling one.
    EXPECT_EQ(gCurrentMap, nullptr);
  }

  // A living character of the side whose sprite's base lies at (x, y) with
  // its own circle of radius r, listed on the map.
  Character* Npc(int32_t side, int32_t x, int32_t y, int32_t r) {
    auto* c = new Character();
    c->side = side;
    // Living means stamina above 0, so 10 of 100 makes a character that searches can find. Tests
    // kill one by setting stamina to 0 or less.
    c->stamina = 10;
    c->maxStamina = 100;
    c->sprite = Sprite(x, y, r);
    map->characters.push_back(c);
    // The sprite goes into characterSprites but not solidSprites, so tests that check the solid
    // list start from an empty one.
    map->characterSprites.push_back(c->sprite);
    return c;
  }
  static MapSprite* Sprite(int32_t x, int32_t y, int32_t r) {
    auto* s = new MapSprite;
    s->SetImageSlot(new ImageSlot("Pictures/plain.bmp"), SlotOwnership::kOwned);
    s->SetPosition(x, y);
    s->ownRadius = r;
    return s;
  }
  Character& Player(int32_t side = 1) {
    // The new player gets no sprite here and is not listed on the map; a test that needs a sprite
    // sets one or attaches the player.
    CreatePlayer();
    gPlayer->side = side;
    gPlayer->stamina = 10;
    gPlayer->maxStamina = 100;
    return *gPlayer;
  }

  std::unique_ptr<Map> map;
  std::vector<std::unique_ptr<MapSprite>> sprites;
};

// A point touches a circle when the larger of the two axis distances, less the radius and the
// margin, is below 0. The shape tested is therefore a square, and its edge is outside.
TEST_F(MapCharactersTest, FindsTheFirstLivingCharacterWhoseCircleTouchesThePoint) {
  Character* a = Npc(0, 100, 100, 10);
  Character* b = Npc(-1, 200, 100, 0);  // radius 0: half a cell, 16
  Character& p = Player();
  p.sprite = Sprite(300, 100, 10);
  const struct {
    int32_t px, py, margin, side;
    SideMatch match;
    Character* expected;
    const char* why;
  } rows[] = {
      {100, 100, 0, 1, SideMatch::kOtherSide, a, "another side than 1"},
      {100, 100, 0, 0, SideMatch::kSameSide, a, "the same side"},
      {100, 100, 0, 0, SideMatch::kOtherSide, nullptr, "side 0 is excluded"},
      {114, 100, 5, 1, SideMatch::kOtherSide, a, "14 - 10 - 5 < 0"},
      {115, 100, 5, 1, SideMatch::kOtherSide, nullptr, "15 - 10 - 5 = 0 touches nobody"},
      {100, 114, 5, 1, SideMatch::kOtherSide, a, "the larger axis distance counts"},
      {215, 100, 0, 1, SideMatch::kOtherSide, b, "a radius of 0 takes half a cell"},
      {216, 100, 0, 1, SideMatch::kOtherSide, nullptr, "16 - 16 = 0"},
      {300, 100, 0, 0, SideMatch::kOtherSide, &p, "the player is a candidate too"},
      {300, 100, 0, 1, SideMatch::kOtherSide, nullptr, "never the player for its own side"},
      {300, 100, 0, 1, SideMatch::kSameSide, &p, "the player's side asked for"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(map->FindCharacterAtPoint(row.px, row.py, row.margin, row.side, row.match), row.expected) << row.why;
  }
}

TEST_F(MapCharactersTest, FindsInListOrderThenThePlayerAndPassesTheDead) {
  Character& p = Player(-1);
  // All three circles cover the point (the others are 2 pixels off, radius 10), so only list order
  // and stamina decide. The player is created first and lies exactly on the point, yet is found
  // last.
  p.sprite = Sprite(100, 100, 10);
  Character* first = Npc(-1, 102, 100, 10);
  Character* second = Npc(-1, 98, 100, 10);
  EXPECT_EQ(map->FindCharacterAtPoint(100, 100, 0, 1, SideMatch::kOtherSide), first);
  first->stamina = 0;
  EXPECT_EQ(map->FindCharacterAtPoint(100, 100, 0, 1, SideMatch::kOtherSide), second);
  second->stamina = -2;
  EXPECT_EQ(map->FindCharacterAtPoint(100, 100, 0, 1, SideMatch::kOtherSide), &p) << "the player comes last";
  p.stamina = 0;
  EXPECT_EQ(map->FindCharacterAtPoint(100, 100, 0, 1, SideMatch::kOtherSide), nullptr);
}

TEST_F(MapCharactersTest, CellsFollowTheSpritesOntoWalkableCells) {
  Character& p = Player();
  // Pixel (163, 159) divided by 32 gives cell (5, 4), while the player still claims (4, 4). Each
  // character's claimed cell is marked not walkable by hand, as a standing character would hold
  // it.
  p.sprite = Sprite(5 * 32 + 3, 4 * 32 + 31, 10);
  p.SetTilePosition(4, 4);
  map->SetCellWalkable(4, 4, 0);
  Character* walker = Npc(-1, 2 * 32 + 1, 1 * 32, 10);
  walker->SetTilePosition(1, 1);
  map->SetCellWalkable(1, 1, 0);
  Character* blocked = Npc(-1, 7 * 32, 7 * 32, 10);
  blocked->SetTilePosition(6, 7);
  map->SetCellWalkable(6, 7, 0);
  map->SetCellWalkable(7, 7, 0);  // a wall under the sprite
  // Pixel x 1312 is column 41 of a map with 40 columns, so there is no cell to move to and the old
  // claim has to stay.
  Character* off = Npc(-1, 41 * 32, 0, 10);
  off->SetTilePosition(39, 0);
  map->SetCellWalkable(39, 0, 0);

  map->SyncCharacterCells();
  EXPECT_EQ(p.tileX, 5);
  EXPECT_EQ(p.tileY, 4);
  EXPECT_TRUE(map->IsCellWalkable(4, 4)) << "the cell left is free again";
  EXPECT_FALSE(map->IsCellWalkable(5, 4));
  EXPECT_EQ(walker->tileX, 2);
  EXPECT_EQ(walker->tileY, 1);
  EXPECT_TRUE(map->IsCellWalkable(1, 1));
  EXPECT_FALSE(map->IsCellWalkable(2, 1));
  EXPECT_EQ(blocked->tileX, 6) << "a blocked cell under the sprite keeps the old one";
  EXPECT_FALSE(map->IsCellWalkable(6, 7));
  EXPECT_EQ(off->tileX, 39) << "off the map nothing changes";
  EXPECT_FALSE(map->IsCellWalkable(39, 0));

  // The walker's cell is now blocked by the walker itself. A second pass must not take that for a
  // wall or free the cell, so syncing twice gives the same result as once.
  map->SyncCharacterCells();
  EXPECT_EQ(walker->tileX, 2) << "a sprite over its own held cell stays";
  EXPECT_FALSE(map->IsCellWalkable(2, 1));
}

// A step under way has named its cell and holds the cell it left; its sprite
// passing over a corner of a third cell (cells that are not square make the
// shorter axis arrive first) takes neither from it.
TEST_F(MapCharactersTest, AStepUnderWayKeepsItsCells) {
  // The sprite starts on the centre of cell (2, 2), while the character already names (3, 3) as
  // its own. Both cells are held until the step is over.
  Character* walker = Npc(-1, 2 * 32 + 16, 2 * 32 + 16, 10);
  walker->SetTilePosition(3, 3);
  map->SetCellWalkable(2, 2, 0);
  map->SetCellWalkable(3, 3, 0);
  // From (2, 2) toward (3, 3): the sprite is over (2, 3) for a while.
  walker->sprite->StartAnimation(32, 32, 4, 4, 10, 4);
  // Pixel (88, 98) lies in cell (2, 3), which is free. Without a running animation a sprite over a
  // free cell takes it, as the previous test shows, so the step under way is what prevents it
  // here.
  walker->sprite->SetPosition(2 * 32 + 24, 3 * 32 + 2);
  map->SyncCharacterCells();
  EXPECT_EQ(walker->tileX, 3);
  EXPECT_EQ(walker->tileY, 3);
  EXPECT_FALSE(map->IsCellWalkable(3, 3)) << "the cell the step goes to stays held";
  EXPECT_TRUE(map->IsCellWalkable(2, 3)) << "the corner passed over is not taken";
}

TEST_F(MapCharactersTest, FreezingCountingAndTheDeadList) {
  Character* a = Npc(-1, 0, 0, 0);
  Character* b = Npc(-1, 0, 0, 0);
  // One character starts with another state bit set, which shows that freezing and thawing touch a
  // single bit and do not overwrite the flags.
  b->SetStateFlags(Character::kStateBlocking);
  map->SetAllCharactersFrozen(FreezeChange::kFreeze);
  EXPECT_EQ(a->GetStateFlags(), Character::kStateFrozen);
  EXPECT_EQ(b->GetStateFlags(), Character::kStateFrozen | Character::kStateBlocking);
  map->SetAllCharactersFrozen(FreezeChange::kThaw);
  EXPECT_EQ(a->GetStateFlags(), 0u);
  EXPECT_EQ(b->GetStateFlags(), Character::kStateBlocking) << "only the frozen bit changes";

  EXPECT_EQ(map->CountDeadCharacters(), 0);
  a->stamina = 0;
  b->stamina = -4;
  // Both are still in the living list and the dead list is empty, so the count goes by stamina (0
  // or below) and not by which list a character is in.
  EXPECT_EQ(map->CountDeadCharacters(), 2);

  map->hoveredCharacter = a;
  map->encounter = {a, b};
  // Moving takes the character out of the living list and drops the hover pointer to it, but
  // leaves the encounter alone.
  map->MoveCharacterToDead(a);
  EXPECT_EQ(map->characters, std::vector<Character*>{b});
  EXPECT_EQ(map->deadCharacters, std::vector<Character*>{a});
  EXPECT_EQ(map->encounter, (std::vector<Character*>{a, b})) << "a dead member stays until the end sums it";
  EXPECT_EQ(map->hoveredCharacter, nullptr);
  map->MoveCharacterToDead(a);
  EXPECT_EQ(map->deadCharacters.size(), 1u) << "already dead: listed once";
  Character& p = Player();
  map->MoveCharacterToDead(&p);
  EXPECT_EQ(map->deadCharacters.size(), 1u) << "the map never takes the player";
}

TEST_F(MapCharactersTest, AttachingGivesThePlayerASpriteOnItsCell) {
  map->AttachPlayer();  // no player: nothing
  EXPECT_TRUE(map->solidSprites.empty());
  Character& p = Player();
  // The cell is set before attaching because attaching reads it: cell (3, 2) puts the sprite's
  // base on the cell centre, (112, 80).
  p.SetTilePosition(3, 2);
  SetPlayerPictureName("round.zan");
  map->AttachPlayer();
  MapSprite* sprite = p.GetSprite();
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(PlayerSprite(), sprite);
  EXPECT_TRUE(sprite->OwnsImageSlot());
  EXPECT_TRUE(sprite->IsAnimated());
  EXPECT_EQ(sprite->baseX, 3 * 32 + 16.0f);
  EXPECT_EQ(sprite->baseY, 2 * 32 + 16.0f);
  EXPECT_EQ(p.GetFacing(), 1);
  EXPECT_EQ(map->solidSprites, SpriteList{sprite});

  // Again, with a plain picture while the map loads: the same sprite, reset,
  // named but not loaded until the preload, and no longer solid.
  p.SetTilePosition(0, 0);
  // Loading has to begin before the picture is named, because naming it attaches the player right
  // away and the picture would otherwise be loaded at that moment.
  map->BeginLoading();
  SetPlayerPictureName("hero.bmp");  // attaches at once on the current map
  EXPECT_EQ(p.GetSprite(), sprite);
  EXPECT_FALSE(sprite->IsAnimated());
  EXPECT_EQ(sprite->GetImageSlot()->GetPicture(), nullptr) << "deferred";
  EXPECT_EQ(sprite->baseX, 16.0f);
  EXPECT_TRUE(map->solidSprites.empty());
  map->PreloadCharacterPictures();
  ASSERT_NE(sprite->GetImageSlot()->GetPicture(), nullptr);
  // A width of 10 proves that the preload read the newly named picture and not the 20-pixel one.
  EXPECT_EQ(sprite->GetImageSlot()->GetPicture()->width, 10);
  map->EndLoading();
}

TEST_F(MapCharactersTest, AttachingKeepsACameraThatIsAway) {
  Character& p = Player();
  p.SetTilePosition(1, 1);
  SetPlayerPictureName("hero.bmp");
  MapSprite elsewhere;
  // The camera is sent to a sprite that is not the player's. Attaching may drop the camera's
  // target only when that target is the player's own sprite, so a scene looking elsewhere is not
  // disturbed.
  map->SetCameraTarget(&elsewhere, 3, 1);
  map->AttachPlayer();
  EXPECT_EQ(map->GetCameraTarget(), &elsewhere);
  map->FollowPlayer(1);
  EXPECT_EQ(map->GetCameraTarget(), p.GetSprite());
  map->AttachPlayer();
  EXPECT_EQ(map->GetCameraTarget(), nullptr) << "back on the player: the next scroll takes the new sprite";
}

// The view origin is counted in cells and the scroll in pixels, and they are worked out
// separately. At cell 5 with a 320-pixel view the origin is 0, yet the scroll is 5 * 32 + 16 - 160
// = 16.
TEST_F(MapCharactersTest, CentringPlacesTheViewOriginAndJumpsTheCamera) {
  Character& p = Player();
  SetPlayerPictureName("hero.bmp");
  const struct {
    int32_t viewW, viewH, cellX, cellY;
    int32_t originX, originY;
    const char* why;
  } rows[] = {
      {320, 320, 39, 19, 30, 10, "exact multiple of 10 cells: 40 - 10 - 1 + 1"},
      {320, 200, 20, 19, 15, 13, "6 cells of a 6.25-cell view: 20 - 6 - 1"},
      {224, 224, 39, 19, 33, 13, "7 cells, odd and exact: 40 - 6 - 1 + 1 - 1"},
      {320, 320, 5, 5, 0, 0, "at or before half a view: 0"},
      {320, 320, 6, 6, 1, 1, "past it: the cell less half"},
  };
  for (const auto& row : rows) {
    p.SetTilePosition(row.cellX, row.cellY);
    // Attaching moves the sprite to the cell just set. The camera follows the sprite, so without
    // this it would jump to the cell of the row before.
    map->AttachPlayer();
    map->viewRect = IntRect{0, 0, row.viewW, row.viewH};
    // A value no row expects, so the last check shows that centring brings the previous scroll
    // position up to date as well.
    map->lastScrollX = 5;
    map->CenterViewOnPlayer();
    int32_t x = -1;
    int32_t y = -1;
    map->GetViewOrigin(&x, &y);
    EXPECT_EQ(x, row.originX) << row.why;
    EXPECT_EQ(y, row.originY) << row.why;
    EXPECT_EQ(map->GetCameraTarget(), p.GetSprite());
    // The wanted scroll puts the cell's centre in the middle of the view, then is clamped to the
    // map. For cell 39 and a 320-pixel view, 1264 - 160 = 1104 is cut to 1280 - 1 - 320 = 959.
    const int32_t wantX = std::clamp(row.cellX * 32 + 16 - row.viewW / 2, 0, 40 * 32 - 1 - row.viewW);
    EXPECT_EQ(map->scrollX, wantX) << "speed 1: at once";
    EXPECT_EQ(map->lastScrollX, map->scrollX);
  }
}

TEST_F(MapCharactersTest, SnappingPutsThePlayersSpriteOnItsCellCentre) {
  map->SnapPlayerSprite();  // no player: nothing
  Character& p = Player();
  map->SnapPlayerSprite();  // no sprite: nothing
  p.sprite = Sprite(0, 0, 0);
  // Cells that are not square, with one odd side, reveal swapped axes and the rounding: 2 * 30 +
  // 15 = 75 across and 3 * 15 + 7 = 52 down.
  map->cellWidth = 30;
  map->cellHeight = 15;
  p.SetTilePosition(2, 3);
  map->SnapPlayerSprite();
  EXPECT_EQ(p.sprite->baseX, 75.0f);
  EXPECT_EQ(p.sprite->baseY, 52.0f) << "half of 15 truncates to 7";
  p.SetTilePosition(Character::kNotPlaced, Character::kNotPlaced);
  map->SnapPlayerSprite();
  // Snapping does not check the cell against the map. The product, 983025, is below 2^24, so a
  // float holds it exactly and the equality is sound.
  EXPECT_EQ(p.sprite->baseX, 32767.0f * 30 + 15) << "no cut to 16 bits";

  // Snapped halfway through a step (the cell is already the step's target),
  // the sprite stays on the cell's centre instead of walking on past it.
  p.SetTilePosition(3, 3);
  p.sprite->SetPosition(75, 52);
  p.sprite->StartAnimation(30, 0, 5, 0, 10, 3);
  for (int i = 0; i < 3; ++i) p.sprite->Tick();
  map->SnapPlayerSprite();
  // These ticks would carry a step that was still running beyond the centre at 3 * 30 + 15 = 105,
  // so an unchanged position proves that snapping ended the step.
  for (int i = 0; i < 6; ++i) p.sprite->Tick();
  EXPECT_EQ(p.sprite->baseX, 105.0f);
  EXPECT_EQ(p.sprite->playing, 0);
}

TEST_F(MapCharactersTest, TheCameraArrivingReleasesAFrozenPlayer) {
  Character& p = Player();
  p.sprite = Sprite(600, 300, 0);
  p.SetStateFlags(Character::kStateFrozen | Character::kStateBlocking);
  map->viewRect = IntRect{0, 0, 200, 100};
  // At speed 3 the first scroll covers about a third of the 500 pixels to go (600 less half of the
  // 200-pixel view), so one call cannot arrive.
  map->FollowPlayer(3);
  map->SetReleasePlayerOnCameraArrival(1);
  map->ScrollCamera();
  EXPECT_EQ(p.GetStateFlags() & Character::kStateFrozen, Character::kStateFrozen) << "still on its way";
  // The speed returning to 1 is the sign that the camera is close enough. The player is released
  // by a further scroll, hence the extra call below, and the bound of 20 keeps a camera that never
  // arrives from hanging the test.
  for (int i = 0; i < 20 && map->cameraSpeed != 1; ++i) map->ScrollCamera();
  ASSERT_EQ(map->cameraSpeed, 1);
  map->ScrollCamera();
  EXPECT_EQ(p.GetStateFlags(), Character::kStateBlocking);
  // The request is used up by the arrival, so a later freeze is not undone by the next scroll.
  EXPECT_EQ(map->releasePlayerOnCameraArrival, 0);
}

TEST_F(MapCharactersTest, MoraleShiftsForAlliesOrEnemiesOfTheReference) {
  // One character of each side, each a cell or more from the reference.
  const int32_t sides[] = {-1, -2, 0, 1, 2};
  for (int32_t i = 0; i < 5; ++i) Npc(sides[i], 100 + 32 * (i + 1), 100, 0);
  // The reference is not listed on the map, so it cannot appear among the shifted characters
  // itself.
  Character reference;
  reference.sprite = new MapSprite;
  reference.sprite->SetImageSlot(new ImageSlot("Pictures/plain.bmp"), SlotOwnership::kOwned);
  reference.sprite->SetPosition(100, 100);
  // The farthest character is 5 cells away, so a range of 10 takes distance out of this test and
  // leaves only the side to decide.
  reference.engageRange = 10;
  const struct {
    int32_t side;
    MoraleGroup group;
    std::vector<int32_t> shifted;
    const char* why;
  } rows[] = {
      {-1, MoraleGroup::kAllies, {-1}, "allies share the very side"},
      {-1, MoraleGroup::kEnemies, {1, 2}, "enemies: exactly one of the two sides negative"},
      {0, MoraleGroup::kAllies, {}, "side 0 has no allies"},
      {0, MoraleGroup::kEnemies, {-1, -2}, "a side-0 reference counts as not negative"},
      {2, MoraleGroup::kEnemies, {-1, -2}, "side 0 is never shifted"},
  };
  for (const auto& row : rows) {
    // Shifts add up, so each row starts from 0; otherwise a character shifted twice would stand at
    // 6 and be missed by the check for 3.
    for (Character* c : map->characters) c->moraleModifier = 0;
    reference.side = row.side;
    map->ShiftMoraleInRange(3, &reference, row.group);
    std::vector<int32_t> shifted;
    for (Character* c : map->characters) {
      if (c->moraleModifier == 3) shifted.push_back(c->side);
    }
    EXPECT_EQ(shifted, row.shifted) << row.why;
  }
}

TEST_F(MapCharactersTest, MoraleShiftsOnlyWithinTheEngageRange) {
  Character* reference = Npc(-1, 100, 100, 0);
  reference->engageRange = 2;
  std::vector<Character*> allies;
  // Distance is compared in cells of 32 pixels: the allies stand at 1, 2 and 3 cells, and only the
  // third is beyond the range of 2.
  for (int32_t cells = 1; cells <= 3; ++cells) allies.push_back(Npc(-1, 100 + 32 * cells, 100, 0));
  map->ShiftMoraleInRange(-4, reference, MoraleGroup::kAllies);
  EXPECT_EQ(reference->moraleModifier, -4) << "the reference is its own ally at distance 0";
  EXPECT_EQ(allies[0]->moraleModifier, -4);
  EXPECT_EQ(allies[1]->moraleModifier, -4) << "2 cells: at the range";
  EXPECT_EQ(allies[2]->moraleModifier, 0);
  map->ShiftMoraleInRange(1, nullptr, MoraleGroup::kAllies);  // no reference: nothing
  EXPECT_EQ(allies[0]->moraleModifier, -4);
}

TEST_F(MapCharactersTest, KillingAndRemovingByNameAndAll) {
  Character* a = Npc(-1, 100, 100, 0);
  a->definitionName = "Guard";
  Character* b = Npc(-1, 200, 100, 0);
  b->definitionName = "GUARD";
  Character* c = Npc(-1, 300, 100, 0);
  c->definitionName = "Trader";
  Character* d = Npc(-1, 400, 100, 0);
  d->definitionName = "Wolf";
  // The walk goes through the living in list order, lower-casing each name before comparing it,
  // and stops at the first match. That is why both guards are changed and the wolf behind the
  // trader is not.
  map->KillCharacterNamed("trader");
  EXPECT_EQ(map->deadCharacters, std::vector<Character*>{c});
  EXPECT_EQ(c->GetSprite(), nullptr) << "a corpse keeps no sprite";
  EXPECT_EQ(a->definitionName, "guard") << "names visited are lower-cased in place";
  EXPECT_EQ(b->definitionName, "guard");
  EXPECT_EQ(d->definitionName, "Wolf") << "the walk stopped at the match";
  // Removing by name also puts the character on the dead list, which the order c, a, b, d below
  // confirms.
  map->RemoveCharacterNamed("guard");
  EXPECT_EQ(map->characters, (std::vector<Character*>{b, d})) << "the first of that name only";
  // The list's name becomes "wolf" when visited, but the name asked for is compared as given, so
  // "Wolf" cannot match it. Callers must pass lower case.
  map->RemoveCharacterNamed("Wolf");
  EXPECT_EQ(map->characters.size(), 2u) << "the actions pass names lower-cased: no match";
  map->KillAllCharacters();
  EXPECT_TRUE(map->characters.empty());
  EXPECT_EQ(map->deadCharacters, (std::vector<Character*>{c, a, b, d}));
  map->RemoveAllCharacters();  // nobody left: nothing
  EXPECT_EQ(map->deadCharacters.size(), 4u);
}

TEST_F(MapCharactersTest, EmptyingTheListEndsWhenCorpsesCannotLeaveIt) {
  Npc(-1, 100, 100, 0);
  Npc(-1, 200, 100, 0);
  // Corpses are made on the current map; with none, the map moves them.
  gCurrentMap = nullptr;
  map->RemoveAllCharacters();
  // The map is made current again before teardown, which checks that destroying it clears the
  // pointer.
  gCurrentMap = map.get();
  EXPECT_TRUE(map->characters.empty());
  EXPECT_EQ(map->deadCharacters.size(), 2u);
}

// Bars and rings are pictures the characters own, which the map places.
class MapCharacterMarksTest : public MapCharactersTest {
 protected:
  // The scene must exist before layers can be added to it, and the layers before anything is
  // drawn. The map only keeps references, which the tests resolve through the scene.
  void SetUp() override {
    MapCharactersTest::SetUp();
    ASSERT_EQ(scene.Create(640, 480, 24, 0), 0);
    // The assignment yields the map's own vector, so the loop fills the three new entries in place
    // and not in a temporary.
    for (LayerRef& ref : map->levelLayers = std::vector<LayerRef>(3)) ref = scene.AddLayer(kLayerWorldSorted);
    map->topLayer = scene.AddLayer(kLayerWorldSorted);
    map->SetViewRect({0, 0, 640, 480});
  }
  AttachedPicture* Attached(int32_t w, int32_t h) {
    auto* picture = new AttachedPicture;
    picture->picture = new PixelBuffer;
    EXPECT_EQ(picture->picture->Allocate(w, h, kPixelFormatOpaque24), kPixelStatusOk);
    // Marks the pixel buffer as belonging to the attached picture, which then frees it; the tests
    // keep no pointer to it.
    picture->ownsPicture = 1;
    return picture;
  }
  // Where the attached picture stands in its layer, or (-1, -1).
  static IntPoint Placed(const AttachedPicture* a) {
    // Not shown, not in a layer and no longer found in the layer all give the same answer, so a
    // test can ask for absence with a single comparison.
    if (a == nullptr || a->shown == 0 || a->layer == nullptr) return {-1, -1};
    const LayerSprite* s = a->layer->FindSprite(a->spritePosition);
    return s != nullptr ? IntPoint{s->x, s->y} : IntPoint{-1, -1};
  }
  Scene scene;
};

TEST_F(MapCharacterMarksTest, BarsGoUnderLivingCharactersAndTheRingUnderTheHoveredOne) {
  Character* a = Npc(-1, 100, 100, 10);
  Character* b = Npc(-1, 300, 100, 10);
  a->healthBar = Attached(37, 4);
  b->healthBar = Attached(37, 4);
  a->ringPicture = Attached(30, 10);
  b->ringPicture = Attached(30, 10);
  // The dead character keeps its bar and ring pictures, so their absence from the layers comes
  // from its state and not from missing pictures.
  b->stamina = 0;
  map->hoveredCharacter = a;
  // The bar is wider than the sprite, so its offset is negative: -17 / 2 truncates to -8, which
  // gives x = 92.
  map->Draw();
  // Sprite pictures are 20 x 30: x + (20 - 37) / 2, y + 30.
  EXPECT_EQ(Placed(a->healthBar).x, 92);
  EXPECT_EQ(Placed(a->healthBar).y, 130);
  EXPECT_EQ(a->healthBar->layer, scene.GetLayer(map->topLayer));
  EXPECT_EQ(Placed(b->healthBar).x, -1) << "the dead get no bar";
  EXPECT_EQ(Placed(a->ringPicture).x, 85) << "centred on the collision centre";
  // The ring is centred on the base point: 100 - 30 / 2 = 85 across and 100 - 10 / 2 = 95 down.
  EXPECT_EQ(Placed(a->ringPicture).y, 95);
  EXPECT_EQ(a->ringPicture->layer, scene.GetLayer(map->levelLayers[map->belowLevel]));

  a->sprite->SetPosition(110, 100);
  map->hoveredCharacter = nullptr;
  map->Draw();
  EXPECT_EQ(Placed(a->healthBar).x, 102) << "the bar follows";
  EXPECT_EQ(scene.GetLayer(map->topLayer)->GetSprites().size(), 1u) << "moved, not added again";
  EXPECT_EQ(a->ringPicture->shown, 0) << "no longer hovered";
  // The ring is taken out of its layer altogether, not just flagged as hidden.
  EXPECT_TRUE(scene.GetLayer(map->levelLayers[map->belowLevel])->GetSprites().empty());
}

TEST_F(MapCharacterMarksTest, ThePlayerIsDrawnInTheMainLevelAndOutlivesTheMap) {
  Npc(-1, 100, 100, 10);
  Character& p = Player();
  p.sprite = Sprite(200, 100, 0);
  map->Draw();
  Layer* main = scene.GetLayer(map->levelLayers[map->mainLevel]);
  ASSERT_NE(main, nullptr);
  // One sprite is the listed character's and the other the player's, which is drawn although it is
  // in none of the map's character lists.
  EXPECT_EQ(main->GetSprites().size(), 2u);
  EXPECT_EQ(p.sprite->drawnLayer.position, map->levelLayers[map->mainLevel].position);
  // The map is destroyed inside this test, too early for TearDown to save the sprites, so they are
  // moved to the fixture here and the map's lists are emptied.
  for (Character* c : map->characters) sprites.emplace_back(std::exchange(c->sprite, nullptr));
  map->characterSprites.clear();
  map->solidSprites.clear();
  PathNodeStore nodes;
  // The node belongs to the store, which is then moved into the path; the pointer stays good for
  // as long as the path lives.
  PathNode* step = nodes.Make(3, 3, 0, 0, nullptr);
  auto way = std::make_unique<Path>(std::move(nodes));
  way->Push(step);
  p.SetPath(std::move(way));
  // The player outlives the map, so whatever it holds that refers to the map's layers or cells has
  // to be let go during this call.
  map.reset();
  EXPECT_EQ(p.sprite->drawnLayer.added, 0) << "its picture left the layer before the layer went";
  EXPECT_EQ(p.GetPath(), nullptr) << "its way over the map's cells went with the map";
}

}  // namespace
}  // namespace kqtest

namespace kqtest {
namespace {

// A projectile flying right from (100, 100) toward a target whose circle
// (radius 10) is centred on (200, 100); the projectile has no circle of its
// own, so half a cell (16) is its margin.
class ProjectileHitTest : public MapCharactersTest {
 protected:
  void SetUp() override {
    MapCharactersTest::SetUp();
    shooter = &Player();
    // The roll ranges used with SeedRolls, 0 to 20 for both sides, depend on these values; change
    // them together.
    shooter->dexterity = shooter->perception = 10;
    target = Npc(-1, 200, 100, 10);
    target->dexterity = target->perception = 10;
    // Enough stamina to survive each hit in these tests, so the loss can be read off directly.
    target->stamina = 100;
    // The flights only borrow this image. It is destroyed with the fixture's members, after
    // TearDown has destroyed the map and its projectiles.
    arrow = std::make_unique<ImageSlot>("Pictures/hero.bmp");
  }
  MapSprite* Launch(const ProjectileHit& hit) {
    const size_t before = map->effectSprites.size();
    map->LaunchProjectileAt(arrow.get(), 100, 100, 300, 100, 4, 5, hit);
    EXPECT_EQ(map->effectSprites.size(), before + 1);
    // The projectile stays the map's; the pointer returned is for watching the flight.
    return map->effectSprites.back();
  }
  ProjectileHit Damage(int16_t damage) {
    ProjectileHit hit;
    hit.kind = 1;
    hit.shooter = shooter;
    hit.damage = damage;
    return hit;
  }
  // Ticks until the flight ends; the x where it ended.
  static float Fly(MapSprite* p) {
    if (p == nullptr) return -1.0f;
    // The limit of 100 ticks makes a flight that does not end show up as a wrong position and not
    // as a hang.
    for (int i = 0; i < 100 && p->playing != 0; ++i) p->Tick();
    return p->baseX;
  }
  // Seeds the engine so that the target's roll (0..20) gives a and the
  // shooter's (0..shooterTop) gives b.
  static void SeedRolls(int32_t a, int32_t b, int32_t shooterTop) {
    // Tries seeds until one gives the wanted pair, the target's roll first. The order of the two
    // calls matters, because it must match the order in which the hit draws them.
    for (uint32_t seed = 1; seed < 1'000'000u; ++seed) {
      SeedRandom(seed);
      if (RandomInRange(0, 20) == a && RandomInRange(0, shooterTop) == b) {
        // The trial used up both numbers, so the seed is set again to let the hit draw the same
        // pair.
        SeedRandom(seed);
        return;
      }
    }
    ADD_FAILURE() << "no seed rolls " << a << " and " << b;
  }

  std::unique_ptr<ImageSlot> arrow;
  Character* shooter = nullptr;
  Character* target = nullptr;
};

// A hit needs b above a. The share a / b, at least 0.4, of the protection is then taken from the
// damage: 15 / 20 of 10 is 7.5, cut to 7, and 12 - 7 = 5. A blocking target uses its full
// protection and may lose nothing, where others lose at least 1.
TEST_F(ProjectileHitTest, DamageFollowsTheRollsTheProtectionAndTheBlock) {
  const struct {
    int16_t protection;
    bool blocking;
    int32_t a, b;
    int32_t dealt;
    const char* why;
  } rows[] = {
      {10, false, 5, 20, 8, "a / b = 0.25 counts as 0.4: 12 - 4"},
      {10, false, 15, 20, 5, "12 - trunc(10 x 0.75)"},
      {30, false, 1, 20, 1, "nothing left: at least 1"},
      {10, true, 3, 8, 2, "blocking: the whole protection, the shooter's roll halved"},
      {20, true, 3, 8, 0, "blocking keeps 0"},
      {10, false, 15, 10, 0, "b not above a misses"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    target->stamina = 100;
    target->naturalProtection = row.protection;
    target->SetStateFlags(row.blocking ? Character::kStateBlocking : 0);
    MapSprite* p = Launch(Damage(12));
    // Seeded after the launch, so the rolls made in flight are the first to draw from the new
    // sequence. Blocking halves the shooter's range to 0..10.
    SeedRolls(row.a, row.b, row.blocking ? 10 : 20);
    const float end = Fly(p);
    EXPECT_EQ(target->stamina, 100 - row.dealt);
    // Contact begins past x = 200 - 10 - 16 = 174. This holds for the row that misses as well: a
    // failed roll still ends the flight.
    EXPECT_LT(end, 200.0f) << "the flight ends at the first character touched";
    EXPECT_EQ(p->hitMode, 0);
  }
}

TEST_F(ProjectileHitTest, SparesTheShootersSideAndHitsNothingWithoutAShooter) {
  target->side = shooter->side;
  MapSprite* spared = Launch(Damage(12));
  // The range is counted from the launch point: 100 + 5 * 32 = 260, well past the target at 200,
  // which a flight that spares it simply crosses.
  EXPECT_EQ(Fly(spared), 260.0f) << "flies its whole range of 5 cells";
  EXPECT_EQ(target->stamina, 100);

  target->side = -1;
  ProjectileHit nobody = Damage(12);
  // Without a shooter there is no side to compare with, so the projectile passes through the
  // target although the sides now differ.
  nobody.shooter = nullptr;
  EXPECT_EQ(Fly(Launch(nobody)), 260.0f);
  EXPECT_EQ(target->stamina, 100);

  ProjectileHit harmless = Damage(0);
  MapSprite* stopped = Launch(harmless);
  EXPECT_LT(Fly(stopped), 200.0f) << "no damage, yet the target stops it";
  EXPECT_EQ(target->stamina, 100);
}

}  // namespace
}  // namespace kqtest
