// A character with a sprite on a map: turns and animations, the ring, the
// rising texts, distances, the cell snap, the corpse and the sprite's end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/rules/character.h"
#include "core/rules/spell_queue.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/layer.h"
#include "presentation/graphics/scene.h"
#include "tests/rules/character_map_support.h"
#include "tests/rules/rules_test_support.h"
#include "world/animation_def.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_item.h"
#include "world/map_sprite.h"
#include "world/path_finder.h"

namespace kqtest {
namespace {

using CharacterMapTest = MapRulesTest;

const Animation* Current(const Character& c) { return c.sprite->GetCurrentAnimation(); }
// Equality with Current is by address, so it means the very animation numbered n, from 0, in this
// character's own image slot.
const Animation* Numbered(const Character& c, int32_t n) { return c.sprite->GetImageSlot()->GetAnimation()->GetAnimation(n); }

TEST_F(CharacterMapTest, SpriteGivesTheRingItsSize) {
  const struct {
    const char* picture;
    int32_t width, height;  // 0: no ring
  } rows[] = {
      {"Pictures/hero.zan", 30, 15},  // radius 10: s = 20 - 5
      {"Pictures/flat.bmp", 0, 0},    // a plain picture has no collision circle
  };
  for (const auto& row : rows) {
    // A fresh character for each row, so a ring from the hero row cannot be mistaken for one made
    // by the flat picture.
    Character c;
    c.stamina = 5;
    c.SetSprite(MakeSprite(row.picture, 100, 100));
    if (row.width == 0) {
      EXPECT_EQ(c.ringPicture, nullptr) << row.picture;
      continue;
    }
    ASSERT_NE(c.ringPicture, nullptr) << row.picture;
    // The ring picture is 2s wide and s high, so s = 15 gives 30 x 15. It belongs to the ring and
    // is made ready without being shown yet.
    EXPECT_EQ(c.ringPicture->picture->width, row.width);
    EXPECT_EQ(c.ringPicture->picture->height, row.height);
    EXPECT_EQ(c.ringPicture->ownsPicture, 1);
    EXPECT_EQ(c.ringPicture->shown, 0);
  }
}

TEST_F(CharacterMapTest, AnotherSpriteReplacesTheOldOne) {
  Character c;
  MapSprite* first = MakeSprite("Pictures/hero.zan", 10, 10);
  // The test enters the sprite in the solid list itself, so that the replacement has an entry to
  // remove.
  map->solidSprites.push_back(first);
  c.SetSprite(first);
  c.SetSprite(MakeSprite("Pictures/hero.zan", 20, 20));
  // The first one was freed (LSan) and no list of the map still names it.
  EXPECT_TRUE(map->solidSprites.empty());
  EXPECT_EQ(c.sprite->baseX, 20.0f);
}

TEST_F(CharacterMapTest, TurningRestartsTheSpriteInTheNewDirection) {
  Character c;
  c.SetSprite(MakeSprite("Pictures/hero.zan", 100, 100));
  // With kKeep only the character's own facing changes. The sprite keeps its initial direction 0
  // and stays still, which gives the next call a clean starting point.
  c.SetFacing(3, FacingTurn::kKeep);
  EXPECT_EQ(c.sprite->direction, 0) << "kept: the sprite is not touched";
  EXPECT_EQ(c.sprite->playing, 0);
  // 12 is past the last direction and is cut to 8. Frames count from 1 here, so direction 8 of an
  // eight-frame animation starts at frame 8.
  c.SetFacing(12, FacingTurn::kTurnSprite);
  EXPECT_EQ(c.facing, 8);
  EXPECT_EQ(c.sprite->direction, 8);
  EXPECT_EQ(c.sprite->playing, 1);
  // Mode 1 with 8 frames: one frame per direction.
  EXPECT_EQ(c.sprite->firstFrame, 8);
  EXPECT_TRUE(c.IsSpriteInMotion());
}

TEST_F(CharacterMapTest, AVictimAtRestTurnsTowardTheBlowAMovingOneDoesNot) {
  for (const bool moving : {false, true}) {
    Character v;
    v.SetSprite(MakeSprite("Pictures/hero.zan", 100, 100));
    v.baseMaxStamina = 30;
    v.RecomputeValues();
    // RecomputeValues lowers stamina to the maximum but never raises it, so the full 30 has to be
    // set by hand. The blow of 2 then leaves 28 whether or not the victim turns.
    v.stamina = 30;
    v.tileX = v.tileY = 5;
    v.facing = 1;
    if (moving) v.sprite->playing = 1;
    // The blow comes from cell (7, 5) and the victim stands at (5, 5). A larger x lies to the
    // east, which is facing 3. With playing set, the victim counts as moving and keeps facing 1.
    v.TakeDamage(2, 0, 7, 5, false, false);
    EXPECT_EQ(v.facing, moving ? 1 : 3) << "the blow came from the east";
    EXPECT_EQ(v.stamina, 28);
  }
}

TEST_F(CharacterMapTest, FloatingTextRisesFromAboveTheSprite) {
  Character c;
  c.SetSprite(MakeSprite("Pictures/flat.bmp", 100, 200));  // 6 pixels wide
  const LayerRef before = gSceneInstance->GetCurrentLayerRef();
  c.ShowFloatingNumber(-7, 4);
  const Layer* top = gSceneInstance->GetLayer(map->topLayer);
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->GetMotions().size(), 1u);
  const LayerMotion& motion = top->GetMotions().front();
  // Fifty frames at -2 each carry the text 100 pixels up, with no sideways drift.
  EXPECT_EQ(motion.frames, 50u);
  EXPECT_FLOAT_EQ(motion.stepY, -2.0f);
  EXPECT_FLOAT_EQ(motion.stepX, 0.0f);
  ASSERT_EQ(motion.entries.size(), 2u) << "one glyph each for '-' and '7'";
  // The text starts at the base x plus half the picture's width: 100 + 6 / 2 = 103.
  EXPECT_EQ(motion.entries.front().x, 103) << "from half the sprite's width";
  EXPECT_EQ(motion.entries.front().picture->height > 0, true);
  EXPECT_EQ(gSceneInstance->GetCurrentLayerRef().position, before.position) << "the current layer is given back";
  // Showing the text switches layer and font for a moment. An empty stack and font 0 show that
  // both were restored, so later drawing is not affected.
  EXPECT_TRUE(gSceneInstance->layerStack.empty());
  EXPECT_EQ(gSceneInstance->currentFont, gSceneInstance->GetFont(0));
}

// Three things are each enough to stop the text: no sprite, an empty string, or no current map. In
// each case the top layer must stay without motions.
TEST_F(CharacterMapTest, NoFloatingTextWithoutSomethingToRiseAbove) {
  Character noSprite;
  noSprite.ShowFloatingText("12", 4);
  Character withSprite;
  withSprite.SetSprite(MakeSprite("Pictures/flat.bmp", 10, 10));
  withSprite.ShowFloatingText("", 4);
  EXPECT_TRUE(gSceneInstance->GetLayer(map->topLayer)->GetMotions().empty());
  Map* const shown = gCurrentMap;
  // Only the global pointer is cleared. The map and its layers live on, so the last check can
  // still look into the top layer.
  gCurrentMap = nullptr;
  withSprite.ShowFloatingText("12", 4);
  gCurrentMap = shown;
  EXPECT_TRUE(gSceneInstance->GetLayer(map->topLayer)->GetMotions().empty());
}

// Radius 10 each, centre offset (2, 3) each; a 32-pixel cell.
TEST_F(CharacterMapTest, DistancesCountCellsBetweenTheCircles) {
  // The gap is the distance between the circle centres on the larger axis, less both radii,
  // divided by 32 and rounded up. Both centres have the same offset from their base, so it cancels
  // out and the base positions can be compared directly. At (10, 100) that is 90 - 20 = 70 pixels,
  // or 2.19 cells, which counts as 3.
  const struct {
    int32_t x, y;
    int32_t cells;
  } rows[] = {
      {100, 100, 0},  // overlapping: |ceil(-20 / 32)| = 0
      {140, 100, 1},  // 40 - 20 = 20 pixels: one cell
      {100, 152, 1},  // 52 - 20 = 32: exactly one
      {153, 80, 2},   // the larger axis: 53 - 20 = 33
      {10, 100, 3},   // 90 - 20 = 70: three cells
      {100, 20, 2},   // 80 - 20 = 60 upward
      {100, 0, 3},    // 100 upward: 80 = 2.5 cells
  };
  Character a;
  a.SetSprite(MakeSprite("Pictures/hero.zan", 100, 100));
  for (const auto& row : rows) {
    Character b;
    b.SetSprite(MakeSprite("Pictures/hero.zan", row.x, row.y));
    EXPECT_EQ(a.DistanceTo(b), row.cells) << row.x << "," << row.y;
    // The distance must be the same from either side, whichever character asks.
    EXPECT_EQ(b.DistanceTo(a), row.cells);
  }
  const Item definition;
  MapItem item(definition);
  item.sprite = MakeSprite("Pictures/hero.zan", 10, 100);
  EXPECT_EQ(a.DistanceToMapItem(item), 3) << "through the item's sprite";
  // Without a sprite on both sides the answer is 0, the same as for overlapping circles. A caller
  // that must tell the two apart has to check for the sprite itself.
  Character none;
  EXPECT_EQ(a.DistanceTo(none), 0);
  EXPECT_EQ(none.DistanceTo(a), 0);
  EXPECT_EQ(a.DistanceToSprite(nullptr), 0);
}

TEST_F(CharacterMapTest, SnapPutsTheSpriteOnTheCellCentre) {
  Character c;
  c.SetSprite(MakeSprite("Pictures/hero.zan", 1, 1));
  c.SetTilePosition(2, 3);
  c.SnapSpriteToTile();
  // A cell's centre is its number times 32 plus 16: 2 * 32 + 16 = 80 across and 3 * 32 + 16 = 112
  // down.
  EXPECT_EQ(c.sprite->baseX, 80.0f);
  EXPECT_EQ(c.sprite->baseY, 112.0f);
  Character none;
  none.SnapSpriteToTile();  // nothing to move
}

TEST_F(CharacterMapTest, BlockingPlaysItsAnimationGivesUpThePathAndRestEndsIt) {
  Character c;
  c.SetSprite(MakeSprite("Pictures/hero.zan", 100, 100));
  c.tileX = c.tileY = 4;
  c.path = new Path(PathNodeStore());
  // The point (4, 2) is straight above the character's cell (4, 4), which is facing 1. Blocking
  // plays animation 2 once and drops the path.
  c.SetBlocking(true, 4, 2);
  EXPECT_EQ(c.facing, 1);
  EXPECT_EQ(Current(c), Numbered(c, 2));
  EXPECT_EQ(c.sprite->playingOnce, 1);
  EXPECT_EQ(c.path, nullptr);
  // A second path is set so that the end of blocking can be seen to drop one too, while the sprite
  // goes back to animation 0.
  c.path = new Path(PathNodeStore());
  c.SetBlocking(false, 0, 0);
  EXPECT_EQ(Current(c), Numbered(c, 0));
  EXPECT_FALSE(c.IsBlocking());
  EXPECT_EQ(c.path, nullptr);
  c.path = new Path(PathNodeStore());  // freed with the character (LSan)
}

TEST_F(CharacterMapTest, CorpseFadesOnTheMainLevelAndTheSpriteGoes) {
  for (const CorpsePicture corpse : {CorpsePicture::kFading, CorpsePicture::kNone}) {
    Character c;
    c.stamina = 3;
    c.SetSprite(MakeSprite("Pictures/flat.bmp", 64, 96));
    // Taking itself as target gives the character a health bar, so the null check after
    // BecomeCorpse has something to prove.
    c.SetTarget(&c);
    map->solidSprites.push_back(c.sprite);
    map->characterSprites.push_back(c.sprite);
    c.tileX = 2;
    c.tileY = 3;
    // The cell is closed by hand, as if the character stood on it. BecomeCorpse must open it
    // again, or the map would keep an invisible obstacle.
    map->SetCellWalkable(2, 3, 0);
    Layer* main = gSceneInstance->GetLayer(*map->GetMainLayerRef());
    const size_t fadesBefore = main->GetFades().size();
    c.BecomeCorpse(corpse);
    EXPECT_EQ(c.sprite, nullptr);
    EXPECT_EQ(c.ringPicture, nullptr);
    EXPECT_EQ(c.healthBar, nullptr);
    EXPECT_EQ(c.inEncounter, 0);
    // The solid list is cleared at once, while the character list keeps the dead sprite until the
    // sweep below.
    EXPECT_TRUE(map->solidSprites.empty());
    EXPECT_TRUE(map->IsCellWalkable(2, 3));
    if (corpse == CorpsePicture::kFading) {
      ASSERT_EQ(main->GetFades().size(), fadesBefore + 1);
      const LayerFade& fade = main->GetFades().back();
      EXPECT_EQ(fade.frames, 50u);
      ASSERT_EQ(fade.entries.size(), 1u);
      EXPECT_EQ(fade.entries[0].x, 64);
      EXPECT_EQ(fade.entries[0].y, 96);
      EXPECT_EQ(fade.entries[0].source, c.corpsePicture.get()) << "the fade reads a picture that outlives the sprite";
    } else {
      EXPECT_EQ(main->GetFades().size(), fadesBefore);
      EXPECT_EQ(c.corpsePicture, nullptr);
    }
    // The sweep takes the dead sprite out of the character list and frees it.
    map->SweepDeadSprites();
    // The drain has to come before the fade steps, so that they run after the sprite has really
    // been deleted.
    DrainRetired();
    EXPECT_TRUE(map->characterSprites.empty());
    // The fade steps on to its end with the sprite gone (ASan).
    for (int i = 0; i < 52; ++i) main->Animate();
    // The loop makes 52 steps for a fade of 50 frames, two to spare, so the fade must have removed
    // itself by now.
    EXPECT_TRUE(main->GetFades().empty());
  }
}

TEST_F(CharacterMapTest, ACharacterFreesItsSpriteAndTheMapForgetsIt) {
  auto c = std::make_unique<Character>();
  c->SetSprite(MakeSprite("Pictures/hero.zan", 10, 10));
  map->solidSprites.push_back(c->sprite);
  map->characterSprites.push_back(c->sprite);
  // The camera is a third place that points at the sprite, beside the two lists. All three must
  // let go of it when the character is destroyed.
  map->cameraTarget = c->sprite;
  c.reset();
  EXPECT_TRUE(map->solidSprites.empty());
  EXPECT_TRUE(map->characterSprites.empty());
  EXPECT_EQ(map->cameraTarget, nullptr);
}

// A bar still shown when its map (and the map's layers) went first is freed
// without touching the gone layer (ASan).
TEST_F(CharacterMapTest, AShownBarOutlivingItsLayerIsFreedSafely) {
  Character c;
  c.stamina = 3;
  c.SetTarget(&c);
  Layer* top = gSceneInstance->GetLayer(map->topLayer);
  // The bar is put on the layer by hand and marked as shown, so that it still holds a pointer to
  // the layer when the map goes.
  top->SetSourcePicture(c.healthBar->picture);
  top->AddSprite(&c.healthBar->spritePosition, 0, 0);
  c.healthBar->layer = top;
  c.healthBar->shown = 1;
  map.reset();
  c.ClearTarget();
  EXPECT_EQ(c.healthBar, nullptr);
}

TEST_F(CharacterMapTest, CastingShowsOnTheCastersSprite) {
  Spell* self = AddSpell("Calm", MapSpell(1, 2, 0, 2, 0, 0));
  Spell* area = AddSpell("Storm", MapSpell(1, 2, 2, 2, 0, 5));
  Character& player = MakePlayer();
  player.SetSprite(MakeSprite("Pictures/hero.zan", 100, 100));
  // An area spell that reaches nobody shows its message and no cast.
  player.CastSpell(area, nullptr, true);
  // This check needs the area spell to be cast first, since the later self spell sets playingOnce.
  // The refusal is seen only as one rising text on the top layer.
  EXPECT_EQ(player.sprite->playingOnce, 0);
  EXPECT_EQ(gSceneInstance->GetLayer(map->topLayer)->GetMotions().size(), 1u) << "No enemy in range!";
  player.CastSpell(self, nullptr, true);
  EXPECT_EQ(Current(player), Numbered(player, 3));
  EXPECT_EQ(player.sprite->playingOnce, 1);

  Character npc;
  npc.SetSprite(MakeSprite("Pictures/hero.zan", 200, 100));
  // The spell costs 1, so 5 magic is ample and the cast cannot fail for lack of it.
  npc.magic = 5;
  npc.CastSpell(area, nullptr, false);
  EXPECT_EQ(Current(npc), Numbered(npc, 3)) << "another character shows every cast";
}

TEST_F(CharacterMapTest, AttackTurnsTowardThePointAndPlaysTheAttack) {
  Character& player = MakePlayer();
  player.SetSprite(MakeSprite("Pictures/hero.zan", 100, 100));
  // The point has the same x and a larger y, and y grows downward, so the facing is 5. The player
  // attacks with animation 3, while another character uses animation 2.
  player.AttackAt(100, 300);
  EXPECT_EQ(player.facing, 5) << "straight down";
  EXPECT_EQ(Current(player), Numbered(player, 3));

  Character npc;
  npc.SetSprite(MakeSprite("Pictures/hero.zan", 100, 100));
  npc.AttackAt(300, 100);
  EXPECT_EQ(npc.facing, 3);
  EXPECT_EQ(Current(npc), Numbered(npc, 2));

  Character plain;  // a still picture has no animations: nothing to play
  plain.SetSprite(MakeSprite("Pictures/flat.bmp", 100, 100));
  // The turn does not depend on animations: the point lies to the left, so the facing becomes 7
  // even for a still picture.
  plain.AttackAt(0, 100);
  EXPECT_EQ(plain.facing, 7);
  EXPECT_EQ(plain.sprite->GetCurrentAnimation(), nullptr);
}

TEST_F(CharacterMapTest, QuickCastQueuesThePreparedSpellOnlyAtRest) {
  Spell* spark = AddSpell("Spark", MapSpell(4, 1, 3, 0, 0, 5));
  Character& player = MakePlayer();
  player.preparedSpell = spark;
  const struct {
    bool sprite, moving;
    int16_t magic;
    size_t queued;
  } rows[] = {{false, false, 20, 0}, {true, true, 20, 0}, {true, false, 3, 0}, {true, false, 4, 1}};
  // The spell costs 4, so 3 magic is refused and exactly 4 is enough. The other two rows have
  // ample magic and fail for lack of a sprite or because the sprite is in motion.
  for (const auto& row : rows) {
    ClearQueuedSpells();
    // Each row gets a new sprite, or none, so the playingOnce set for the moving row does not
    // carry over into the next.
    player.SetSprite(row.sprite ? MakeSprite("Pictures/hero.zan", 10, 10) : nullptr);
    if (row.moving) player.sprite->playingOnce = 1;
    player.magic = row.magic;
    RunActions({{"", "Sp", {"", "4"}}});
    EXPECT_EQ(gQueuedSpells.size(), row.queued) << row.sprite << row.moving << row.magic;
  }
}

}  // namespace
}  // namespace kqtest
