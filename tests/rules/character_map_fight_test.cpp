// Fights on a map: a weapon's attack at a point, area spells over the map's
// characters, pictures played at those reached, and a death into a corpse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/records/item.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/script/action_table.h"
#include "core/script/event_action.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/layer.h"
#include "presentation/graphics/scene.h"
#include "tests/rules/character_map_support.h"
#include "world/animation_def.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

class CharacterMapFightTest : public MapRulesTest {
 protected:
  // A character of the map (the map owns it) on a cell, its sprite at the
  // cell's centre.
  Character* AddCharacter(int32_t side, int32_t x, int32_t y, int16_t stamina) {
    auto* c = new Character();
    c->side = side;
    c->baseMaxStamina = stamina;
    c->baseDexterity = 10;
    c->baseMinDamage = c->baseMaxDamage = 1;
    c->baseChemicalProtection = c->baseFireProtection = c->baseColdProtection = c->baseElectricalProtection = 0;
    c->RecomputeValues();
    c->stamina = stamina;
    c->SetTilePosition(x, y);
    c->SetSprite(MakeSprite("Pictures/hero.zan", 0, 0));
    c->SnapSpriteToTile();
    map->characters.push_back(c);
    map->characterSprites.push_back(c->sprite);
    return c;
  }

  Character& PlayerAt(int32_t x, int32_t y) {
    Character& p = MakePlayer();
    p.SetTilePosition(x, y);
    p.SetSprite(MakeSprite("Pictures/hero.zan", 0, 0));
    p.SnapSpriteToTile();
    return p;
  }

  // A weapon of the attack kind whose projectile picture is the still one.
  Item* Wield(Character& c, int16_t attackKind, int16_t range) {
    ItemSpec spec;
    spec.type = 1;
    spec.range = range;
    spec.attackKind = attackKind;
    spec.projectilePicture = "flat.bmp";
    spec.projectileSpeed = "6";
    spec.damageKind = 2;
    spec.triggers.assign(5, EmptyTrigger());
    Item* weapon = c.AddItemCopy(AddItem("Weapon" + std::to_string(attackKind), spec));
    c.Equip(weapon);
    return weapon;
  }

  size_t RisingTexts() const { return gSceneInstance->GetLayer(map->topLayer)->GetMotions().size(); }
};

// The player strikes a character at a point, casts an enemies spell that
// reaches it (and none beside it), turns on the way, shows the damage above
// it, and the character dies into a fading corpse; the map frees it.
TEST_F(CharacterMapFightTest, AFightOnTheMapEndsInACorpse) {
  Spell* storm = AddSpell("Storm", MapSpell(2, 1, 2, 1, 0, 3, 6, 6, "flat.bmp"));
  Character& player = PlayerAt(3, 3);
  Wield(player, 1, 2);
  Character* foe = AddCharacter(-1, 5, 3, 10);
  Character* far = AddCharacter(-1, 12, 3, 10);
  Character* neutral = AddCharacter(0, 4, 4, 10);

  // The attack's damage roll, then the hit's defence, attack, critical and damage.
  SeedForDraws({{1, 3, 2}, {0, 10, 1}, {0, 10, 9}, {0, 100, 50}, {1, 3, 3}});
  const int32_t fx = TruncateToInt(foe->sprite->baseX);
  const int32_t fy = TruncateToInt(foe->sprite->baseY);
  player.AttackAt(fx, fy);
  EXPECT_EQ(player.facing, 3) << "turned toward the foe";
  EXPECT_EQ(foe->stamina, 7) << "3 fire damage, no protection";
  EXPECT_EQ(foe->facing, 7) << "the foe at rest turns toward the blow";
  ASSERT_EQ(map->effectSprites.size(), 1u) << "the weapon's picture at the foe";
  EXPECT_EQ(map->effectSprites[0]->baseX, foe->sprite->drawnX);
  EXPECT_EQ(RisingTexts(), 1u);

  player.CastSpell(storm, nullptr, true);
  EXPECT_EQ(player.magic, 18);
  EXPECT_EQ(foe->stamina, 1) << "the band reaches 2 cells";
  EXPECT_EQ(far->stamina, 10);
  EXPECT_EQ(neutral->stamina, 10) << "side 0 is never reached";
  EXPECT_EQ(map->effectSprites.size(), 2u) << "the spell's picture at the one reached";
  EXPECT_EQ(player.sprite->GetCurrentAnimation(), player.sprite->GetImageSlot()->GetAnimation()->GetAnimation(3));
  EXPECT_EQ(RisingTexts(), 2u);

  foe->TakeDamage(4, 0, player.tileX, player.tileY, false, true);
  EXPECT_EQ(foe->stamina, 0);
  map->SetCellWalkable(5, 3, 0);
  foe->OccupyTile(6, 3);
  foe->BecomeCorpse(CorpsePicture::kFading);
  EXPECT_EQ(map->characters, (std::vector<Character*>{far, neutral}));
  EXPECT_EQ(map->deadCharacters, (std::vector<Character*>{foe}));
  EXPECT_EQ(foe->sprite, nullptr);
  EXPECT_TRUE(map->IsCellWalkable(5, 3));
  EXPECT_TRUE(map->IsCellWalkable(6, 3)) << "the cells it held are free again";
  EXPECT_TRUE(foe->occupiedCells.empty());
  EXPECT_EQ(gSceneInstance->GetLayer(*map->GetMainLayerRef())->GetFades().size(), 1u);
  foe->BecomeCorpse(CorpsePicture::kFading);
  EXPECT_EQ(map->deadCharacters.size(), 1u) << "a corpse is listed once";
  map->SweepDeadSprites();
  DrainRetired();
  EXPECT_EQ(map->characterSprites.size(), 2u);
}

TEST_F(CharacterMapFightTest, AreaSpellsReachTheirSideWithinTheBand) {
  const struct {
    int16_t targetKind;  // 1 allies, 2 enemies of the caster
    int32_t side;
    int32_t x;  // the caster stands on column 3
    bool reached;
  } rows[] = {
      {2, -1, 5, true},  {2, -1, 3, false},  // 0 cells: below the band's 1
      {2, -1, 7, true},  {2, -1, 8, false},  // 4 cells in, 5 past it
      {2, 1, 5, false},  {1, 1, 5, true},   {1, -1, 5, false}, {1, 0, 5, false},
  };
  Character& player = PlayerAt(3, 3);
  player.magic = 100;
  int32_t n = 0;
  for (const auto& row : rows) {
    Spell* spell = AddSpell("Band" + std::to_string(n++), MapSpell(1, 3, row.targetKind, 2, 1, 4));
    Character* other = AddCharacter(row.side, row.x, 3, 10);
    const size_t textsBefore = RisingTexts();
    player.CastSpell(spell, nullptr, true);
    EXPECT_EQ(other->GetSpellEffects().size(), row.reached ? 1u : 0u)
        << row.targetKind << " " << row.side << " " << row.x;
    EXPECT_EQ(RisingTexts(), textsBefore + (row.reached ? 0u : 1u)) << "the message when nobody was reached";
    other->BecomeCorpse(CorpsePicture::kNone);
  }
}

Character* gDoomed = nullptr;
void KillDoomed(const EventAction&) {
  if (gDoomed == nullptr) return;
  gDoomed->BecomeCorpse(CorpsePicture::kNone);
  gDoomed = nullptr;
}

// The first one reached dies when its effect starts: the walk starts again
// and reaches the others once each, the one that moved up included.
TEST_F(CharacterMapFightTest, ADeathDuringTheWalkReachesNobodyTwiceAndNobodyLess) {
  constexpr int32_t kLogRow = 36;
  const ScopedActionHandler killer(kLogRow, KillDoomed);
  SpellSpec spec = MapSpell(1, 3, 2, 2, 0, 9);
  spec.events.resize(2);
  spec.events[1] = EventSpec({LogAction("started")});
  Spell* storm = AddSpell("Storm", spec);
  Character& player = PlayerAt(3, 3);
  Character* first = AddCharacter(-1, 5, 3, 10);
  Character* second = AddCharacter(-1, 6, 3, 10);
  Character* third = AddCharacter(-1, 7, 3, 10);
  gDoomed = first;
  player.CastSpell(storm, nullptr, true);
  EXPECT_EQ(map->deadCharacters, (std::vector<Character*>{first}));
  for (const Character* c : {first, second, third}) EXPECT_EQ(c->GetSpellEffects().size(), 1u);
}

TEST_F(CharacterMapFightTest, ProjectilesCarryWhatTheyDo) {
  Spell* bolt = AddSpell("Bolt", MapSpell(1, 1, 3, 0, 0, 6, 0, 0, "flat.bmp"));
  Character& player = PlayerAt(3, 3);
  Character* foe = AddCharacter(-1, 7, 3, 10);
  player.CastSpell(bolt, foe, true);
  ASSERT_EQ(map->effectSprites.size(), 1u);
  const MapSprite* spell = map->effectSprites[0];
  EXPECT_EQ(spell->hitMode, 2);
  EXPECT_EQ(spell->hitSpell, bolt);
  EXPECT_EQ(spell->shooter, &player);
  EXPECT_GT(spell->remainingX, 0.0f) << "flying east";
  EXPECT_EQ(foe->GetSpellEffects().size(), 0u) << "the effect comes with the hit";

  Wield(player, 0, 5);
  SeedForDraws({{1, 3, 3}});
  player.AttackAt(TruncateToInt(foe->sprite->baseX), TruncateToInt(foe->sprite->baseY));
  ASSERT_EQ(map->effectSprites.size(), 2u);
  const MapSprite* arrow = map->effectSprites[1];
  EXPECT_EQ(arrow->hitMode, 1);
  EXPECT_EQ(arrow->damage, 3);
  EXPECT_EQ(arrow->damageKind, 2);
  EXPECT_EQ(arrow->shooter, &player);
  EXPECT_EQ(foe->stamina, 10) << "the damage comes with the hit";
}

TEST_F(CharacterMapFightTest, ACloseHitWithoutAVictimShowsItsPictureAtThePoint) {
  Character& player = PlayerAt(3, 3);
  Wield(player, 1, 2);
  SeedForDraws({{1, 3, 3}});
  player.AttackAt(300, 40);
  ASSERT_EQ(map->effectSprites.size(), 1u);
  EXPECT_EQ(map->effectSprites[0]->baseX, 300.0f);
  EXPECT_EQ(map->effectSprites[0]->baseY, 40.0f);
  EXPECT_EQ(map->effectSprites[0]->holdTicks, 5);
}

// A repeating effect shows the spell's picture at the sprite on each later
// turn when the spell asks for it, never for an effect shown as nothing.
TEST_F(CharacterMapFightTest, RepeatingEffectsShowTheirPictureEachTurn) {
  const struct {
    int16_t effectKind, showEachTurn;
    size_t pictures;
  } rows[] = {{1, 1, 2}, {1, 0, 1}, {2, 1, 0}};
  int32_t n = 0;
  for (const auto& row : rows) {
    SpellSpec spec = MapSpell(0, 5, 3, row.effectKind, 2, 3, 1, 1, "flat.bmp");
    spec.repeatsEachTurn = 1;
    spec.showEachTurn = row.showEachTurn;
    Spell* burn = AddSpell("Burn" + std::to_string(n++), spec);
    Character* foe = AddCharacter(-1, 5, 3, 10);
    map->effectSprites.clear();
    Character caster;
    caster.CastSpell(burn, foe, false);  // the picture at the foe when shown
    foe->UpdateSpellEffects(0);          // skipped: applied this turn
    foe->UpdateSpellEffects(0);
    EXPECT_EQ(map->effectSprites.size(), row.pictures) << row.effectKind << " " << row.showEachTurn;
    EXPECT_EQ(foe->stamina, 8);
    for (MapSprite* sprite : map->effectSprites) delete sprite;
    map->effectSprites.clear();
    foe->BecomeCorpse(CorpsePicture::kNone);
  }
}

TEST_F(CharacterMapFightTest, ImmediateDamageFindsTheCharacterAtThePoint) {
  Character& player = PlayerAt(3, 3);
  Wield(player, 2, 4);
  Character* foe = AddCharacter(-1, 5, 3, 10);
  Character* friendly = AddCharacter(1, 5, 5, 10);
  SeedForDraws({{1, 3, 3}});
  player.AttackAt(TruncateToInt(friendly->sprite->baseX), TruncateToInt(friendly->sprite->baseY));
  EXPECT_EQ(friendly->stamina, 10) << "the player's own side is spared";
  SeedForDraws({{1, 3, 3}});
  player.AttackAt(TruncateToInt(foe->sprite->baseX), TruncateToInt(foe->sprite->baseY));
  EXPECT_EQ(foe->stamina, 7);
  EXPECT_TRUE(map->effectSprites.empty());
}

// A projectile in flight borrows its weapon's picture and its shooter: when
// either goes first, the flight lets go of it instead of reaching freed memory.
TEST_F(CharacterMapFightTest, AFlightLetsGoOfAWeaponOrShooterThatGoesFirst) {
  Character& player = PlayerAt(3, 3);
  Character* foe = AddCharacter(-1, 9, 3, 10);
  const int32_t fx = TruncateToInt(foe->sprite->baseX);
  const int32_t fy = TruncateToInt(foe->sprite->baseY);

  // The bow is dropped and destroyed while its arrow flies: the arrow leaves
  // the scene at once and the map's next tick ends it, hitting nobody.
  Item* bow = Wield(player, 0, 8);
  player.AttackAt(fx, fy);
  ASSERT_EQ(map->effectSprites.size(), 1u);
  map->TickEffects();
  player.Unequip(bow);
  player.DropItem(bow, true).reset();
  EXPECT_EQ(map->effectSprites[0]->GetImageSlot(), nullptr);
  map->TickEffects();
  EXPECT_TRUE(map->effectSprites.empty());
  EXPECT_EQ(foe->stamina, 10);
  // The same when a new map takes the pictures back from the weapons.
  Item* sling = Wield(player, 0, 8);
  player.AttackAt(fx, fy);
  ASSERT_EQ(map->effectSprites.size(), 1u);
  sling->SetProjectileImage(nullptr);
  EXPECT_EQ(map->effectSprites[0]->GetImageSlot(), nullptr);
  map->TickEffects();
  EXPECT_TRUE(map->effectSprites.empty());

  // The shooter of a bolt goes: the bolt flies on and gives its effect to
  // nobody.
  Spell* bolt = AddSpell("Bolt", MapSpell(1, 1, 3, 0, 0, 6, 0, 0, "flat.bmp"));
  auto* caster = new Character();
  caster->side = -1;
  caster->baseMaxMagic = 10;
  caster->RecomputeValues();
  caster->magic = 10;
  caster->SetTilePosition(7, 3);
  caster->SetSprite(MakeSprite("Pictures/hero.zan", 0, 0));
  caster->SnapSpriteToTile();
  caster->CastSpell(bolt, &player, false);
  ASSERT_EQ(map->effectSprites.size(), 1u);
  EXPECT_EQ(map->effectSprites[0]->shooter, caster);
  delete caster;
  EXPECT_EQ(map->effectSprites[0]->shooter, nullptr);
  for (int i = 0; i < 60 && !map->effectSprites.empty(); ++i) map->TickEffects();
  EXPECT_TRUE(player.GetSpellEffects().empty());
}

}  // namespace
}  // namespace kqtest
