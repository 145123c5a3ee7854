// A spell's projectile gives its effect to the first enemy it touches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "core/records/record_lists.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/pixel_buffer.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/watched_slot.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

TEST(ProjectileSpellTest, TheTargetTakesTheSpellsEffectAndStopsTheFlight) {
  SpellSpec spec;
  // Both ends of the amount are 7, so the damage has no spread and the stamina check below can be
  // exact: 100 less 7 is 93.
  spec.head[2] = 3;                  // duration
  spec.head[6] = spec.head[7] = 7;   // amount 7..7
  auto spellStream = MemoryStreamOf(BuildSpellBytes(spec));
  spellStream->SetPath("Players/Spells/sting");
  Spell sting(*spellStream);

  // The map is never read from its empty stream, so its size and cell size are set by hand.
  auto mapStream = MemoryStreamOf("");
  auto map = std::make_unique<Map>(*mapStream);
  map->width = map->height = 20;
  map->cellWidth = map->cellHeight = 32;
  CreatePlayer();
  auto* target = new Character();
  target->side = -1;
  target->baseMaxStamina = 100;
  target->RecomputeValues();
  target->stamina = 100;
  target->sprite = new MapSprite;
  auto* picture = new PixelBuffer;
  ASSERT_EQ(picture->Allocate(4, 4, kPixelFormatOpaque24), kPixelStatusOk);
  target->sprite->SetImageSlot(new ImageSlot(picture, PictureOwnership::kOwned), SlotOwnership::kOwned);
  target->sprite->SetPosition(200, 100);
  target->sprite->ownRadius = 10;
  map->characters.push_back(target);

  auto* arrowPicture = new PixelBuffer;
  ASSERT_EQ(arrowPicture->Allocate(4, 4, kPixelFormatOpaque24), kPixelStatusOk);
  ImageSlot arrow(arrowPicture, PictureOwnership::kOwned);
  ProjectileHit hit;
  hit.kind = 2;
  hit.shooter = gPlayer;
  hit.spell = &sting;
  // The aim point lies 100 pixels beyond the target on the same line, y 100, so a flight that
  // ignored the target would pass x 200. Ending short of 200 shows that the touch stopped it.
  map->LaunchProjectileAt(&arrow, 100, 100, 300, 100, 4, 5, hit);
  MapSprite* p = map->effectSprites.back();
  // The cap of 100 ticks turns a flight that never ends into a failed check instead of a hang.
  for (int i = 0; i < 100 && p->playing != 0; ++i) p->Tick();
  EXPECT_LT(p->baseX, 200.0f);
  EXPECT_EQ(p->hitMode, 0);
  EXPECT_EQ(target->stamina, 93);
  EXPECT_EQ(target->GetSpellEffects().size(), 1u);

  // The effect names the spell, which goes before the map in this test.
  target->spellEffects.clear();
  // The sprite is taken from the target before the map goes, and the test frees it itself at the
  // end of the scope. The map is reset by hand because the arrow's slot, declared later, would
  // otherwise be destroyed before it.
  std::unique_ptr<MapSprite> sprite(std::exchange(target->sprite, nullptr));
  map.reset();
  DeletePlayer();
  DrainRetired();
}

TEST(SpellImageTest, MadeOnFirstUseAndDroppedWhenAMapIsRead) {
  SpellSpec spec;
  spec.picture = "glow.bmp";
  auto stream = MemoryStreamOf(BuildSpellBytes(spec));
  // The spell is looked up by the last part of this path, so the path is set before the spell is
  // added.
  stream->SetPath("Players/Spells/glow");
  AddSpellFromStream(*stream);
  Spell* glow = FindSpellByName("glow");
  ASSERT_NE(glow, nullptr);
  ImageSlot* image = glow->GetImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(glow->GetImage(), image) << "kept";

  int gone = 0;
  glow->SetImage(new WatchedSlot(&gone));
  // The length is given because the text starts with a zero byte; without it the string would be
  // empty.
  auto mapStream = MemoryStreamOf(std::string("\x00\x01", 2));  // a header, then nothing
  {
    Map map(*mapStream);
    EXPECT_NE(map.Read(*mapStream), 0);
  }
  EXPECT_EQ(gone, 1) << "reading a map lets the spell's image go, even one that fails later";
  EXPECT_NE(glow->GetImage(), nullptr) << "made again";
  // The spell sits in the shared record lists, so they are emptied for the tests that follow; the
  // glow pointer is not used after this.
  ClearAllRecordLists();
  DrainRetired();
}

TEST(SpellImageTest, NoPictureNameNoImage) {
  SpellSpec spec;
  auto stream = MemoryStreamOf(BuildSpellBytes(spec));
  stream->SetPath("Players/Spells/plain");
  Spell plain(*stream);
  EXPECT_EQ(plain.GetImage(), nullptr);
}

}  // namespace
}  // namespace kqtest
