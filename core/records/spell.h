#pragma once
// A spell of the scenario ("Players/Spells/"): its cost, targets, the amount
// it deals per application, the bonuses it grants while it lasts, a condition
// under which the spell book offers it and four events. Spells are the first
// kind loaded, so that classes, NPC definitions and items bind them by name.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/records/scenario_record.h"
#include "core/records/value_bonuses.h"

class Character;
class Event;
class EventAction;
class ImageSlot;

enum SpellEventSlot : int32_t {
  kSpellEventCast = 0,
  kSpellEventApplied = 1,
  kSpellEventNoMagic = 2,
  kSpellEventEnded = 3,
  kSpellEventSlots = 4,
};

class Spell : public ScenarioRecord {
 public:
  // Named from the stream, then read; always loaded.
  explicit Spell(DataStream& stream);
  ~Spell() override;
  Spell(const Spell&) = delete;
  Spell& operator=(const Spell&) = delete;

  // Stored form (big-endian, strings a length byte and bytes, not shifted):
  // description; i16 level, cost, duration, purpose, target kind, reserved,
  // amount min, amount max, damage kind, effect kind; projectile speed as
  // decimal text; i16 reserved x2, range min, range max; the eighteen
  // bonuses; i16 has-condition and the condition action; i16 event count
  // and that many events (the first four kept); picture name (normalised);
  // i16 repeats each turn; i16 show each turn.
  int32_t Read(DataStream& stream);

  // Runs a copy of the event of slot 0 to 3; any other slot or an empty one
  // does nothing.
  void RunEvent(int32_t slot) const;
  // True without a condition, else the condition's result.
  bool ConditionHolds() const;
  bool IsAttackSpell() const { return purpose == 1; }
  bool IsSupportSpell() const { return purpose == 0; }
  const Event* GetEvent(int32_t slot) const;
  const EventAction* GetCondition() const { return condition_.get(); }

  std::string description;
  int16_t spellLevel = 0;
  int16_t magicCost = 0;
  int16_t duration = 0;
  int16_t purpose = 0;
  int16_t targetKind = 0;
  int16_t reserved1 = 0;
  int16_t amountMin = 0;
  int16_t amountMax = 0;
  int16_t damageKind = 0;
  int16_t effectKind = 0;
  int16_t projectileSpeed = 0;
  int16_t reserved2 = 0;
  int16_t reserved3 = 0;
  int16_t rangeMin = 0;
  int16_t rangeMax = 0;
  ValueBonuses bonuses;
  std::string pictureName;
  int16_t repeatsEachTurn = 0;
  uint8_t showEachTurn = 0;

 private:
  std::unique_ptr<EventAction> condition_;
  std::array<std::unique_ptr<Event>, kSpellEventSlots> events_;

 public:
  // The picture or animation of pictureName in "Pictures/", made on first
  // use; null without a picture name.
  ImageSlot* GetImage();
  // Deletes the current image and keeps the given one (null: made again on
  // first use; a map being read drops every one this way).
  void SetImage(ImageSlot* image);

 private:
  std::unique_ptr<ImageSlot> image_;
};

// One spell acting on one character for a number of turns; kept in saved
// games. Its one application per turn belongs to the character's rules.
class SpellEffect : public ScenarioRecord {
 public:
  // The spell's duration as turns left; both flags clear.
  explicit SpellEffect(Spell* spell);
  // A saved game's entry: the spell found by its name (null when none bears
  // it), then the turns left; already started and skipped by the next update.
  explicit SpellEffect(DataStream& stream);

  // Saved-game entry: the spell's name (length byte + bytes, byte i from 1
  // plus i), then i16 turns left.
  void Write(DataStream& stream) const;
  // One application to the character (the rules, character_spells.cpp): the
  // amount dealt is stored; true while the effect lasts.
  bool Apply(Character& character, int32_t& amount);

  Spell* spell = nullptr;
  int32_t turnsLeft = 0;
  uint8_t skipNextUpdate = 0;
  uint8_t started = 0;
};
