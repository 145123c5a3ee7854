#pragma once
// Every living being of the game: the player and every non-player character
// on a map. Statistics come in two blocks: base values are the character's
// own, current values are base plus worn items plus active spell effects,
// rebuilt by RecomputeValues. All statistics are signed 16-bit and every sum
// on them wraps to its low 16 bits before any clamp that follows.
//
// The player is one global character (gPlayer). Events that a character's
// own operations run may delete the player or the map that owns a character;
// such characters are retired, never freed on the spot, and every operation
// that runs an event goes on only while its character is not retired and the
// place is unchanged (rules_place.h).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/records/scenario_record.h"
#include "core/script/retire_list.h"

class CharacterClass;
class Event;
class Item;
class Layer;
class Map;
class MapItem;
class MapSprite;
class NpcDefinition;
class Path;
class PixelBuffer;
class Race;
class SkillTable;
class Spell;
class SpellEffect;

// A picture shown with a character on the map (the ring under its sprite and
// its health bar). The map's drawing shows and moves it; freeing one removes
// its sprite from its layer when shown and destroys the picture it owns.
struct AttachedPicture {
  AttachedPicture() = default;
  ~AttachedPicture();
  AttachedPicture(const AttachedPicture&) = delete;
  AttachedPicture& operator=(const AttachedPicture&) = delete;

  PixelBuffer* picture = nullptr;
  uint8_t ownsPicture = 0;
  uint8_t shown = 0;
  Layer* layer = nullptr;
  // The handle of the picture's sprite in that layer while shown.
  uint64_t spritePosition = 0;
};

// One note of the party's journal: the key removal compares, the title the
// notes dialog lists and the text it shows.
struct JournalEntry {
  std::string key;
  std::string title;
  std::string text;
};

enum class GoalMode : uint8_t;
enum class BorderCells : uint8_t;
enum class MoveResult : uint8_t { kMoved, kRefused };

// Whether SetFacing restarts the sprite's animation in the new direction.
enum class FacingTurn : uint8_t { kKeep, kTurnSprite };
// Whether a character that leaves the living leaves its last picture fading
// out on the map (a kill) or vanishes (a removal).
enum class CorpsePicture : uint8_t { kNone, kFading };
// Whether an action toward a cell that takes nothing plays the act
// animation (or shoots ahead with a projectile weapon).
enum class ActAnimation : uint8_t { kNone, kPlay };

class Character : public ScenarioRecord, public Retirable {
 public:
  static constexpr int32_t kNotPlaced = 32767;
  static constexpr int32_t kWornSlots = 10;

  // The default character (the player, saved games): empty, not placed,
  // rollKey drawn, then the attributes rolled.
  Character();
  // The empty default state without the roll (rollKey still drawn), then the
  // definition's values.
  explicit Character(const NpcDefinition& definition);
  ~Character() override;
  Character(const Character&) = delete;
  Character& operator=(const Character&) = delete;

  void SetName(std::string_view path) override;
  void InitFromDefinition(const NpcDefinition& definition);
  bool IsPlayer() const;

  // Current values from base values, worn items (slots 1 to 9) and active
  // effects; stamina and magic lowered to their maxima; the eight attributes
  // at least 0.
  void RecomputeValues();
  // Subtracts the worn items' bonuses from the base values (the oldest saved
  // games stored base values with the worn items included).
  void RemoveWornItemBonuses();

  // Sprite and pictures (character_pictures.cpp).
  MapSprite* GetSprite() const { return sprite; }
  // Ownership passes to the character; the ring is rebuilt.
  void SetSprite(MapSprite* newSprite);
  void RebuildRingPicture();
  void ShowFloatingText(std::string_view text, int32_t colourIndex);
  void ShowFloatingNumber(int32_t value, int32_t colourIndex);

  // facing clamped to 1..8; a sprite turns only when asked and present.
  void SetFacing(int32_t newFacing, FacingTurn turn);
  int32_t GetFacing() const { return facing; }
  // Saturates: a hit that took more than 2^31 - 1 points leaves the
  // modifier at its limit instead of wrapping it to the other sign.
  void AddMoraleModifier(int32_t amount) {
    const int64_t sum = int64_t{moraleModifier} + amount;
    moraleModifier = static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : sum));
  }
  uint32_t GetStateFlags() const { return stateFlags; }
  void SetStateFlags(uint32_t flags) { stateFlags = flags; }

  std::vector<JournalEntry>& GetJournal() { return journal; }
  void AddJournalEntry(std::string_view key, std::string_view title, std::string_view text);
  // The first entry whose key equals the given one exactly; nothing when none.
  void RemoveJournalEntry(std::string_view key);
  void ClearJournal();

  PixelBuffer* GetPortrait() const { return portrait; }
  // The old portrait is destroyed first.
  void SetPortrait(PixelBuffer* picture);
  // "Players/Portraits/" + name + ".pct"; a missing file leaves no portrait.
  void LoadPortrait(std::string_view name);

  CharacterClass* GetClass() const { return characterClass; }
  Race* GetRace() const { return race; }
  // Null keeps the current one, or takes the default when there is none.
  void SetClass(CharacterClass* newClass);
  void SetRace(Race* newRace);
  // The first registered one; an empty registry gets a new default record.
  void SetDefaultClass();
  void SetDefaultRace();
  // The first skill table named exactly as the class; unchanged when none.
  void AssignSkillTable();

  void GetTilePosition(int32_t& x, int32_t& y) const {
    x = tileX;
    y = tileY;
  }
  void SetTilePosition(int32_t x, int32_t y) {
    tileX = x;
    tileY = y;
  }
  void SetHomeTile(int32_t x, int32_t y) {
    homeX = x;
    homeY = y;
  }
  Path* GetPath() const { return path; }
  // A way for this character over the map (character_paths.cpp): four
  // directions while its sprite plays a four-direction animation, else
  // eight; its sprite is the mover. The first form may lead through column 0
  // and row 0.
  std::unique_ptr<Path> FindPath(Map* map, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t costLimit,
                                 GoalMode goalMode) const;
  std::unique_ptr<Path> FindPath(Map* map, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t costLimit,
                                 GoalMode goalMode, BorderCells border) const;

  // Experience, levels and rolls (character_levels.cpp).
  void CheckLevelUp();
  double GetNextLevelExperience() const;
  void RollAttributes();
  void Reroll() { RollAttributes(); }
  void AddRaceBonuses();
  void AddClassBonuses();

  // Inventory and equipment (character_items.cpp).
  Item* AddItemCopy(const Item* definition);
  Item* FindCarriedItem(std::string_view name, bool skipWorn) const;
  bool HasItemNamed(std::string_view name) const;
  void CreateInventoryFromDefinition();
  void EquipBestItems(int32_t choice);
  void UseItem(Item* item);
  bool UseBestConsumable(bool fitStamina);
  void Equip(Item* item);
  void Unequip(Item* item);
  // Takes the item's entry out of the inventory (the last one holding it);
  // the item is not destroyed: the caller owns it afterwards.
  std::unique_ptr<Item> DropItem(Item* item, bool skipDropTrigger);
  bool Carries(const Item* item) const;
  Item* GetWorn(int32_t slot) const { return slot >= 0 && slot < kWornSlots ? worn[slot] : nullptr; }
  const std::vector<std::unique_ptr<Item>>& GetInventory() const { return inventory; }

  // Spells (character_spells.cpp).
  void CastSpell(Spell* spell, Character* targetCharacter, bool runEvents);
  void AddSpellEffect(Spell* spell);
  void UpdateSpellEffects(uint32_t time);
  void AddKnownSpell(Spell* spell);
  void ForgetSpell(Spell* spell);
  bool KnowsSpell(const Spell* spell) const;
  const std::vector<std::unique_ptr<SpellEffect>>& GetSpellEffects() const { return spellEffects; }
  // Takes over an effect read from a saved game.
  void AdoptSpellEffect(std::unique_ptr<SpellEffect> effect);

  // Combat (character_combat.cpp).
  void AttackAt(int32_t x, int32_t y);
  void AttackTile(int32_t x, int32_t y);
  void ResolveCloseHit(Character* targetCharacter);
  int32_t TakeDamage(int32_t amount, int32_t kind, int32_t fromX, int32_t fromY, bool critical, bool showNumber);
  void SetBlocking(bool on, int32_t x, int32_t y);
  void SetTarget(Character* newTarget);
  void ClearTarget();
  void UpdateHealthBar();
  int32_t GetWeaponAttackKind() const;
  int32_t GetWeaponRange() const;
  bool IsBlocking() const { return (stateFlags & kStateBlocking) != 0; }

  // On the current map (character_map.cpp).
  // The sprite plays or moves; a character without a sprite is at rest.
  bool IsSpriteInMotion() const;
  // Cells between the two sprites' collision circles (0 without either).
  int32_t DistanceToSprite(const MapSprite* other) const;
  int32_t DistanceTo(const Character& other) const { return DistanceToSprite(other.sprite); }
  // The distance to a map item's sprite (character_map.cpp).
  int32_t DistanceToMapItem(const MapItem& item) const;
  // The sprite's base position to the pixel centre of the character's cell.
  void SnapSpriteToTile();
  // Leaves the living: off the map's characters into its dead, the ring,
  // bar and sprite gone, the cell walkable again.
  void BecomeCorpse(CorpsePicture corpse);

  static constexpr uint32_t kStateFrozen = 1;
  static constexpr uint32_t kStateBlocking = 2;

  // Walking one cell at a time on the current map (character_moves.cpp).
  // Column 0, row 0 and cells beyond the map are never entered, nor a cell
  // that is not a neighbour; a four-direction sprite never moves diagonally.
  MoveResult MoveToTile(int32_t x, int32_t y);
  // The cell joins occupiedCells and stops being walkable.
  void OccupyTile(int32_t x, int32_t y);
  // Every occupied cell but the own one becomes walkable again.
  void FreeOccupiedTiles();
  // Greedy steps around obstacles toward a cell; true when the character
  // then stands next to it.
  bool StepTowardDirect(int32_t x, int32_t y, int32_t maxSteps);
  bool IsFrozen() const { return (stateFlags & kStateFrozen) != 0; }
  // A sprite whose current animation has mode 3 moves in four directions.
  bool IsFourDirectional() const;
  // The path to follow; the old one goes, null drops it.
  void SetPath(std::unique_ptr<Path> newPath);

  // Non-player behaviour outside encounters (character_ai.cpp): the tick
  // at the map update's time, and the walks it makes.
  void UpdateAI(uint32_t now);
  // One walking action toward a cell (greedy near and far, by path in
  // between); true when the character then stands next to the cell.
  bool WalkTowardTile(int32_t x, int32_t y, int32_t budget);
  void Wander();
  // False when its event retired the character or moved the party.
  bool FollowPlayer();

  // Non-player combat turns and death (character_turns.cpp).
  void TakeCombatTurn(uint32_t now);
  void TakeAttackSpellTurn();
  void TakeSupportSpellTurn();
  void CastSpellAsNpc(Spell* spell);
  void AttackTarget();
  // The death of a non-player character of the current map, processed once.
  void Die();
  // One action toward a neighbouring cell (character_act.cpp): leaves the
  // block stance, faces it, then shoots, strikes, talks or takes an item.
  void ActTowardTile(int32_t x, int32_t y, ActAnimation animate);
  // Set by an action toward a cell: bit 4 acting, bit 8 holding back the
  // next attack until the keys and the button are released.
  static constexpr uint32_t kStateActingTowardCell = 4 | 8;

  // Fields, in the order of the record.
  uint8_t inEncounter = 0;
  std::string definitionName;
  std::string pictureName;
  AttachedPicture* ringPicture = nullptr;
  int16_t naturalProtection = 0;
  int32_t level = 0;
  int32_t experience = 0;
  int32_t gold = 0;
  int16_t unarmedDamageKind = 0;
  int16_t definitionItemCount = 0;
  std::vector<std::string> definitionItemNames;
  std::vector<std::unique_ptr<Item>> inventory;
  std::array<Item*, kWornSlots> worn{};
  std::vector<Spell*> knownSpells;
  std::vector<std::unique_ptr<SpellEffect>> spellEffects;
  int32_t definitionSpellCount = 0;
  std::vector<Spell*> definitionSpells;
  int32_t eventCount = 0;
  std::vector<const Event*> events;
  int16_t combatStyle = 0;
  uint32_t lastActionTime = 0;
  int32_t actionInterval = 0;
  int16_t wanderRadius = 0;
  int16_t burstStepsLeft = 0;
  int16_t behaviour = 0;
  int16_t goalX = 0;
  int16_t goalY = 0;
  int32_t rollKey = 0;
  int32_t side = 0;
  int32_t distanceToPlayer = 0;
  AttachedPicture* healthBar = nullptr;
  Character* target = nullptr;
  // The map item the player walks to; set and cleared by the map.
  MapItem* pickUpGoal = nullptr;
  std::vector<std::string> entryList;
  uint8_t spellMark = 0;
  // Owned; the map gives and takes it (null while no map holds the character).
  MapSprite* sprite = nullptr;
  int16_t stamina = 0;
  int16_t magic = 0;

  int16_t baseMaxStamina = 0;
  int16_t baseMaxMagic = 0;
  int16_t baseMinDamage = 0;
  int16_t baseMaxDamage = 0;
  int16_t baseSpecialDamage = 0;
  int16_t baseStrength = 0;
  int16_t baseDexterity = 0;
  int16_t baseVitality = 0;
  int16_t baseWisdom = 0;
  int16_t baseKarma = 0;
  int16_t baseLuck = 0;
  int16_t baseSpeed = 0;
  int16_t basePerception = 0;
  int16_t baseMorale = 0;
  int16_t baseNaturalProtection = 0;
  int16_t baseChemicalProtection = 0;
  int16_t baseFireProtection = 0;
  int16_t baseColdProtection = 0;
  int16_t baseElectricalProtection = 0;
  int16_t baseEngageRange = 5;
  int32_t baseCombatInterval = 0;

  int16_t maxStamina = 0;
  int16_t maxMagic = 0;
  int16_t minDamage = 0;
  int16_t maxDamage = 0;
  int16_t specialDamage = 0;
  int16_t strength = 0;
  int16_t dexterity = 0;
  int16_t vitality = 0;
  int16_t wisdom = 0;
  int16_t karma = 0;
  int16_t luck = 0;
  int16_t speed = 0;
  int16_t perception = 0;
  int16_t morale = 0;
  int16_t chemicalProtection = 0;
  int16_t fireProtection = 0;
  int16_t coldProtection = 0;
  int16_t electricalProtection = 0;
  int16_t engageRange = 0;
  int32_t combatInterval = 0;

  int32_t attacksLeft = 0;
  int32_t stepsLeft = 0;
  int32_t tileX = kNotPlaced;
  int32_t tileY = kNotPlaced;
  int32_t homeX = 0;
  int32_t homeY = 0;
  uint32_t stateFlags = 0;
  uint8_t hurtSwitchDone = 0;
  SkillTable* skillTable = nullptr;
  CharacterClass* characterClass = nullptr;
  Race* race = nullptr;
  std::vector<JournalEntry> journal;
  std::vector<std::pair<int32_t, int32_t>> occupiedCells;
  // Owned; the path finder makes it (null until a path is searched).
  Path* path = nullptr;
  int32_t wanderCounter = 0;
  PixelBuffer* portrait = nullptr;
  int32_t facing = 1;
  int32_t lastStepGoalX = 0;
  int32_t lastStepGoalY = 0;
  int32_t choiceTurnsLeft = 0;
  int32_t weaponChoice = 0;
  int32_t moraleModifier = 0;
  // The spell last cast from the spell book, which the quick-cast action
  // casts again (not owned, not saved).
  Spell* preparedSpell = nullptr;
  // The picture a killed character leaves fading out on the map; the fade
  // reads it until it ends.
  std::unique_ptr<PixelBuffer> corpsePicture;

 private:
  void InitEmpty();
  enum class SpellTurnKind : uint8_t { kAttack, kSupport };
  void TakeSpellTurn(SpellTurnKind kind);
  void StepAwayFromTarget();
  // One attack and five steps of the allowance.
  void SpendAttack();
  // Deletes the sprite, first taking it out of the current map's lists that
  // point at it without owning it.
  void FreeSprite();
};

// The player: null before a game and after it ends.
extern Character* gPlayer;
Character* GetPlayer();
Character* GetPlayerCharacter();
bool HasPlayer();
// The old player goes, then a new default character is the player (side 1,
// values recomputed, the default player name as definitionName).
void CreatePlayer();
// The given character becomes the player; the old one goes unless it is the
// same.
void SetPlayer(Character* character);
// The player goes to the retire list (an event of its own may be running)
// and gPlayer becomes null.
void DeletePlayer();

// The item-spell rule of an operation at trigger position p: when the item's
// spell is cast at p a charge is spent (none left: unlimited) and the player
// queues the spell.
void CastItemSpell(Character& character, Item& item, int32_t position);

// Wraps a sum to the low 16 bits, as the statistics store it.
constexpr int16_t Cut16(int64_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value)));
}
// The facing clamped to 1..8.
constexpr int32_t ClampFacing(int32_t value) { return value < 1 ? 1 : (value > 8 ? 8 : value); }
