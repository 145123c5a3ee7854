/*
 * Reads spells from the scenario stream, and reads and writes the effects they leave on
 * characters. A spell's constructor fills the whole record in stored order, while its picture
 * waits for the first GetImage. A saved effect holds only its spell's name and the turns left, so
 * the spell registry has to be filled before such effects are read.
 */
#include "core/records/spell.h"

#include "core/data/data_path.h"
#include "core/data/data_stream.h"
#include "core/data/scenario_paths.h"
#include "core/data/text_utils.h"
#include "core/records/record_lists.h"
#include "core/script/conditions.h"
#include "core/script/event.h"
#include "core/script/event_action.h"
#include "world/effect_sources.h"
#include "world/image_slot.h"

namespace {

int16_t ReadI16(DataStream& stream) { return static_cast<int16_t>(stream.ReadInt16()); }

}  // namespace

Spell::Spell(DataStream& stream) : ScenarioRecord(stream) { Read(stream); }

Spell::~Spell() {
  // A bolt in flight may still show this spell's picture or carry its effect.
  ReleaseEffectsOfSlot(image_.get());
  ReleaseEffectsOfSpell(this);
}

ImageSlot* Spell::GetImage() {
  if (image_ == nullptr && !pictureName.empty()) image_ = std::make_unique<ImageSlot>(GetPicturePath(pictureName));
  return image_.get();
}

void Spell::SetImage(ImageSlot* image) {
  // Resetting image_ to the pointer it already holds would delete the picture and keep its
  // address.
  if (image == image_.get()) return;
  // Effects let go of the old picture while it still exists; the reset below deletes it.
  ReleaseEffectsOfSlot(image_.get());
  image_.reset(image);
}

int32_t Spell::Read(DataStream& stream) {
  description = ReadRecordString(stream);
  // The list order is the stored order: swapping two entries swaps their values without an error.
  for (int16_t* field : {&spellLevel, &magicCost, &duration, &purpose, &targetKind, &reserved1, &amountMin,
                         &amountMax, &damageKind, &effectKind}) {
    *field = ReadI16(stream);
  }
  const std::string speed = ReadRecordString(stream);
  projectileSpeed = speed.empty() ? int16_t{0} : static_cast<int16_t>(ParseInteger(speed));
  for (int16_t* field : {&reserved2, &reserved3, &rangeMin, &rangeMax}) *field = ReadI16(stream);
  ValueBonuses& b = bonuses;
  for (int16_t* field : {&b.minDamage, &b.maxDamage, &b.specialDamage, &b.naturalProtection, &b.maxStamina,
                         &b.maxMagic, &b.strength, &b.dexterity, &b.vitality, &b.wisdom, &b.karma, &b.luck,
                         &b.speed, &b.perception, &b.chemicalProtection, &b.fireProtection, &b.coldProtection,
                         &b.electricalProtection}) {
    *field = ReadI16(stream);
  }
  condition_.reset();
  if (ReadI16(stream) != 0) condition_ = std::make_unique<EventAction>(stream);
  // Dropped first so that a second Read leaves no event of the first: with a count of two, slots 2
  // and 3 end up empty.
  for (auto& event : events_) event.reset();
  const int32_t eventCount = ReadI16(stream);
  for (int32_t i = 0; i < eventCount; ++i) {
    auto event = std::make_unique<Event>(stream);
    // Events past the four slots are read so that the fields after them
    // stay in place, then dropped.
    if (i < kSpellEventSlots) events_[static_cast<size_t>(i)] = std::move(event);
  }
  pictureName = ReadRecordString(stream);
  NormalizePath(pictureName);
  repeatsEachTurn = ReadI16(stream);
  // Any nonzero number becomes 1 here, while repeatsEachTurn keeps the number as stored.
  showEachTurn = ReadI16(stream) != 0 ? 1 : 0;
  SetLoaded(true);
  return 0;
}

const Event* Spell::GetEvent(int32_t slot) const {
  if (slot < 0 || slot >= kSpellEventSlots) return nullptr;
  return events_[static_cast<size_t>(slot)].get();
}

void Spell::RunEvent(int32_t slot) const { RunEventCopy(GetEvent(slot)); }

bool Spell::ConditionHolds() const { return condition_ == nullptr || EvaluateCondition(*condition_); }

SpellEffect::SpellEffect(Spell* effectSpell)
    : spell(effectSpell), turnsLeft(effectSpell != nullptr ? effectSpell->duration : 0) {}

SpellEffect::SpellEffect(DataStream& stream) : skipNextUpdate(1), started(1) {
  std::string name;
  stream.ReadShiftedString(name, ShiftDirection::kSubtract);
  // An unknown name gives null, yet the turns are still read to keep the stream in step;
  // RecomputeValues skips an effect without a spell.
  spell = FindSpellByName(name);
  turnsLeft = static_cast<int16_t>(stream.ReadInt16());
}

void SpellEffect::Write(DataStream& stream) const {
  stream.WriteShiftedString(spell != nullptr ? spell->GetName() : std::string(), ShiftDirection::kAdd);
  // Only the low 16 bits are stored: 40000 turns would come back as -25536.
  stream.WriteInt16(static_cast<uint16_t>(turnsLeft));
}

RecordRegistry<Spell> gSpellList;

Spell* FindSpellByName(std::string_view name) { return gSpellList.FindByName(name); }
void AddSpellFromStream(DataStream& stream) { gSpellList.AddFromStream(stream); }
void ClearSpells() { gSpellList.Clear(); }
