// The version-12 image of a saved game, written from the running game and
// read into a stage, and the version-11 layout, read only.
#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "core/app/settings.h"
#include "core/data/data_files.h"
#include "core/data/data_stream.h"
#include "core/data/scenario_paths.h"
#include "core/locations/location.h"
#include "core/locations/location_return.h"
#include "core/records/item.h"
#include "core/records/character_class.h"
#include "core/records/race.h"
#include "core/records/record_lists.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/rules/character_spells.h"
#include "core/saves/player_picture.h"
#include "core/saves/saved_game_format.h"
#include "core/saves/staged_game.h"
#include "core/script/global_variables.h"
#include "world/explored_area.h"

StagedGame::StagedGame() = default;
StagedGame::~StagedGame() = default;

namespace {

// What a version-11 layout holds after its explored areas: the 32-bit
// experience and gold.
constexpr uint64_t kVersion11TailBytes = 8;

// The 22 statistics in their stored order; level (index 0) is held in 32 bits.
constexpr std::array<int16_t Character::*, kSavedStatisticCount - 1> kBaseStatistics = {
    &Character::baseFireProtection, &Character::baseChemicalProtection, &Character::baseColdProtection,
    &Character::baseElectricalProtection, &Character::baseMinDamage, &Character::baseMaxDamage,
    &Character::baseSpecialDamage, &Character::stamina, &Character::baseMaxStamina, &Character::magic,
    &Character::baseMaxMagic, &Character::baseStrength, &Character::baseDexterity, &Character::baseVitality,
    &Character::baseWisdom, &Character::baseKarma, &Character::baseLuck, &Character::basePerception,
    &Character::baseSpeed, &Character::baseEngageRange, &Character::baseNaturalProtection,
};

int32_t GetStatistic(const Character& c, int32_t index) {
  return index == 0 ? c.level : c.*kBaseStatistics[static_cast<size_t>(index - 1)];
}

void SetStatistic(Character& c, int32_t index, int16_t value) {
  if (index == 0) {
    c.level = value;
  } else {
    c.*kBaseStatistics[static_cast<size_t>(index - 1)] = value;
  }
}

// Remembers the first failed write; the stream itself keeps only the last.
class LatchedWriter {
 public:
  explicit LatchedWriter(DataStream& stream) : stream_(stream) {}
  void Note(int32_t rc) {
    if (error_ == 0 && rc != 0) error_ = rc;
  }
  void I16(int32_t v) { Note(stream_.WriteInt16(static_cast<uint16_t>(v))); }
  void U16(uint16_t v) { Note(stream_.WriteInt16(v)); }
  void U32(uint32_t v) { Note(stream_.WriteInt32(v)); }
  void Text(std::string_view t) { Note(stream_.WriteShiftedString(t, ShiftDirection::kAdd)); }
  void LongText(std::string_view t) { Note(stream_.WriteShiftedLongString(t, ShiftDirection::kAdd)); }
  void Tag(std::string_view tag) {
    Note(stream_.WriteBytes(std::span(reinterpret_cast<const uint8_t*>(tag.data()), tag.size())));
  }
  // After code that writes through the stream itself.
  void NoteStream() { Note(stream_.GetError()); }
  // A chunk's mixed size, filled in once its end is known. The field holds
  // the low 16 bits of the size, as every reader expects: the chunks that
  // grow past it (the journal, the plugins) are read by their content.
  uint32_t BeginSizedChunk() {
    const uint32_t at = stream_.GetPosition();
    U16(0);
    return at;
  }
  void EndSizedChunk(uint32_t at, int16_t key) {
    const uint32_t end = stream_.GetPosition();
    const int32_t size = static_cast<int32_t>(end - at - 2);
    stream_.SetPosition(at);
    U16(Mix16(size, kMixImageChunkSize, key));
    stream_.SetPosition(end);
  }
  int32_t Error() const { return error_; }

 private:
  DataStream& stream_;
  int32_t error_ = 0;
};

void WritePlayer(LatchedWriter& out, DataStream& stream, const Character& player) {
  out.Text(player.GetName());
  out.Text(GetPlayerPictureName());
  const int32_t k = RandomInRange(kSaveKeyLow, kSaveKeyHigh);
  const int16_t key = SaveMixingKey(k, GetScenarioId());
  out.I16(k);
  out.I16(kSavedStatisticCountField);
  for (int32_t i = 0; i < kSavedStatisticCount; ++i) out.U16(Mix16(GetStatistic(player, i), i, key));
  out.I16(kSavedWideValueCount);
  out.U32(Mix32(player.experience, kMixExperience, key));
  out.U32(Mix32(player.gold, kMixGold, key));
  out.U32(Mix32(player.rollKey, kMixRollKey, key));
  out.I16(kSavedPlayerChunkCount);

  out.Tag(kJournalTag);
  uint32_t at = out.BeginSizedChunk();
  out.I16(static_cast<int32_t>(std::min<size_t>(player.entryList.size(), 32767)));
  for (size_t i = 0; i < player.entryList.size() && i < 32767; ++i) out.LongText(player.entryList[i]);
  out.EndSizedChunk(at, key);

  out.Tag(kPluginsTag);
  at = out.BeginSizedChunk();
  out.I16(static_cast<int32_t>(std::min<size_t>(gActivePluginNames.size(), 32767)));
  for (size_t i = 0; i < gActivePluginNames.size() && i < 32767; ++i) out.LongText(gActivePluginNames[i]);
  out.EndSizedChunk(at, key);

  out.Text(player.GetClass() != nullptr ? player.GetClass()->GetName() : std::string());
  out.Text(player.GetRace() != nullptr ? player.GetRace()->GetName() : std::string());
  out.I16(kSavedEquipmentSlotCount);
  for (int32_t slot = 1; slot < Character::kWornSlots; ++slot) {
    const Item* worn = player.GetWorn(slot);
    out.Text(worn != nullptr ? worn->GetName() : std::string());
  }
  const auto& inventory = player.GetInventory();
  const size_t items = std::min<size_t>(inventory.size(), 32767);
  out.I16(static_cast<int32_t>(items));
  for (size_t i = 0; i < items; ++i) {
    out.Text(inventory[i]->GetName());
    out.I16(1);
    out.Tag(kChargesTag);
    out.I16(kChargesChunkSize);
    out.I16(inventory[i]->charges);
  }
  const size_t spells = std::min<size_t>(player.knownSpells.size(), 32767);
  out.I16(static_cast<int32_t>(spells));
  for (size_t i = 0; i < spells; ++i) out.Text(player.knownSpells[i] != nullptr ? player.knownSpells[i]->GetName() : "");
  const auto& effects = player.GetSpellEffects();
  const size_t effectCount = std::min<size_t>(effects.size(), 32767);
  out.I16(static_cast<int32_t>(effectCount));
  for (size_t i = 0; i < effectCount; ++i) {
    effects[i]->Write(stream);
    out.NoteStream();
  }
}

// Reads of the image that turn every rule break into damage.
class ImageReader {
 public:
  explicit ImageReader(DataStream& stream) : stream_(stream) {}
  int16_t I16() { return static_cast<int16_t>(stream_.ReadInt16()); }
  uint16_t U16() { return stream_.ReadInt16(); }
  uint32_t U32() { return stream_.ReadInt32(); }
  // A string whose bytes run past the image is damage (the stream itself
  // reads it as empty).
  std::string Text() {
    if (!Fits(1, uint32_t{PeekByte()})) return {};
    std::string s;
    stream_.ReadShiftedString(s, ShiftDirection::kSubtract);
    return s;
  }
  std::string LongText() {
    if (!Fits(2, PeekInt16())) return {};
    std::string s;
    stream_.ReadShiftedLongString(s, ShiftDirection::kSubtract);
    return s;
  }
  std::string Tag() {
    std::array<uint8_t, 4> tag{};
    stream_.ReadBytes(tag);
    return std::string(tag.begin(), tag.end());
  }
  // Skips count bytes; past the end or negative is damage.
  void Skip(int64_t count) {
    if (count < 0 || count > Remaining()) {
      damaged_ = true;
      return;
    }
    stream_.Skip(static_cast<int32_t>(count));
  }
  int64_t Remaining() { return int64_t{stream_.GetLength()} - int64_t{stream_.GetPosition()}; }
  uint8_t PeekByte() {
    stream_.PushPosition();
    const uint8_t b = stream_.ReadByte();
    stream_.PopPosition();
    return b;
  }
  uint32_t PeekInt16() {
    stream_.PushPosition();
    const uint32_t v = stream_.ReadInt16();
    stream_.PopPosition();
    return v;
  }
  // Whether a length field of that width and the bytes it counts are left.
  bool Fits(int64_t lengthBytes, uint32_t length) {
    if (Damaged() || Remaining() < lengthBytes + int64_t{length}) {
      damaged_ = true;
      return false;
    }
    return true;
  }
  void MarkDamaged() { damaged_ = true; }
  // Damage so far: a rule broken, a read past the end.
  bool Damaged() const { return damaged_ || stream_.GetError() != 0; }
  DataStream& Stream() { return stream_; }

 private:
  DataStream& stream_;
  bool damaged_ = false;
};

// Maps and picture locations are returned to; shops and event locations
// keep no name on the stack.
bool IsPlaceToReturnTo(const Location* location) {
  return location != nullptr &&
         (location->GetKind() == kMapLocationKind || location->GetKind() == kPictureLocationKind);
}

bool IsAcceptedIdentity(const std::string& identity) {
  return identity == GetScenarioId() || identity == kSaveCreatorIdentity || identity == kSaveWildcardIdentity;
}

void SetClassAndRace(Character& player, const std::string& className, const std::string& raceName) {
  if (!className.empty()) player.SetClass(FindClassByName(className));
  if (!raceName.empty()) player.SetRace(FindRaceByName(raceName));
}

// Slot s takes the first carried, not yet worn item of the stored name, and
// only when that item is worn in slot s.
void WearByName(Character& player, const std::array<std::string, Character::kWornSlots>& names) {
  for (int32_t slot = 1; slot < Character::kWornSlots; ++slot) {
    const std::string& name = names[static_cast<size_t>(slot)];
    if (name.empty()) continue;
    Item* item = player.FindCarriedItem(name, true);
    if (item != nullptr && item->itemType == slot) player.worn[static_cast<size_t>(slot)] = item;
  }
}

std::unique_ptr<Character> NewStagedPlayer() {
  auto player = std::make_unique<Character>();
  player->side = 1;
  player->RecomputeValues();
  player->SetDefaultClass();
  player->SetDefaultRace();
  return player;
}

void ReadChunkedItems(ImageReader& in, Character& player) {
  const int32_t count = in.I16();
  for (int32_t i = 0; i < count && !in.Damaged(); ++i) {
    const std::string name = in.Text();
    const int32_t chunks = in.I16();
    Item* added = player.AddItemCopy(FindItemByName(name));
    for (int32_t c = 0; c < chunks && !in.Damaged(); ++c) {
      const std::string tag = in.Tag();
      const int32_t size = in.I16();
      if (size < 0) {
        in.MarkDamaged();
      } else if (tag == kChargesTag) {
        if (size < kChargesChunkSize) {
          in.MarkDamaged();
          break;
        }
        const int16_t charges = in.I16();
        if (added != nullptr) added->charges = charges;
        in.Skip(size - kChargesChunkSize);
      } else {
        in.Skip(size);
      }
    }
  }
}

void ReadMember(ImageReader& in, StagedGame& stage) {
  Character& player = *stage.player;
  player.SetName(in.Text());
  stage.pictureName = in.Text();
  const int32_t k = in.I16();
  const int16_t key = SaveMixingKey(k, stage.identity);
  const int32_t statCount = in.I16();
  for (int32_t i = 0; i < kSavedStatisticCount; ++i) SetStatistic(player, i, Unmix16(in.U16(), i, key));
  if (statCount > kSavedStatisticCountField) in.Skip(int64_t{statCount - kSavedStatisticCountField} * 2);
  const int32_t wideCount = in.I16();
  player.experience = Unmix32(in.U32(), kMixExperience, key);
  player.gold = Unmix32(in.U32(), kMixGold, key);
  player.rollKey = Unmix32(in.U32(), kMixRollKey, key);
  if (wideCount > kSavedWideValueCount) in.Skip(int64_t{wideCount - kSavedWideValueCount} * 4);

  const int32_t chunkCount = in.I16();
  for (int32_t c = 0; c < chunkCount && !in.Damaged(); ++c) {
    const std::string tag = in.Tag();
    const int32_t size = Unmix16(in.U16(), kMixImageChunkSize, key);
    // The journal and the plugins are read by their content whatever their
    // size says: a long journal overflows the 16-bit field (and reads as
    // negative); the size only skips the chunks this reader does not know.
    if (tag == kJournalTag) {
      const int32_t entries = in.I16();
      for (int32_t i = 0; i < entries && !in.Damaged(); ++i) {
        std::string entry = in.LongText();
        if (!entry.empty()) player.entryList.push_back(std::move(entry));
      }
    } else if (tag == kPluginsTag) {
      const int32_t names = in.I16();
      for (int32_t i = 0; i < names && !in.Damaged(); ++i) {
        std::string name = in.LongText();
        if (!name.empty() && std::find(gActivePluginNames.begin(), gActivePluginNames.end(), name) ==
                                 gActivePluginNames.end()) {
          stage.missingPlugins.push_back(std::move(name));
        }
      }
    } else if (size < 0) {
      in.MarkDamaged();
    } else {
      in.Skip(size);
    }
  }

  const std::string className = in.Text();
  const std::string raceName = in.Text();
  SetClassAndRace(player, className, raceName);
  std::array<std::string, Character::kWornSlots> wornNames;
  const int32_t slots = in.I16();
  for (int32_t slot = 1; slot < slots && !in.Damaged(); ++slot) {
    std::string name = in.Text();
    if (slot < Character::kWornSlots) wornNames[static_cast<size_t>(slot)] = std::move(name);
  }
  ReadChunkedItems(in, player);
  WearByName(player, wornNames);
  const int32_t spellCount = in.I16();
  // Names are found as they were when learned: the class (set above) may
  // list a spell of the name that a plugin's spell hides.
  for (int32_t i = 0; i < spellCount && !in.Damaged(); ++i) {
    player.AddKnownSpell(FindSpellForCharacter(player, in.Text()));
  }
  const int32_t effectCount = in.I16();
  for (int32_t i = 0; i < effectCount && !in.Damaged(); ++i) {
    auto effect = std::make_unique<SpellEffect>(in.Stream());
    if (effect->spell == nullptr || effect->turnsLeft <= 0) continue;
    effect->spell = FindSpellForCharacter(player, effect->spell->GetName());
    player.AdoptSpellEffect(std::move(effect));
  }
  player.RecomputeValues();
}

void ReadVariables(ImageReader& in, StagedGame& stage) {
  const int32_t count = in.I16();
  for (int32_t i = 0; i < count && !in.Damaged(); ++i) {
    std::string name = in.Text();
    std::string value = in.Text();
    stage.variables.emplace_back(std::move(name), std::move(value));
  }
}

void ReadStagedAreas(ImageReader& in, StagedGame& stage, std::optional<uint64_t> leastAfter = std::nullopt) {
  if (!in.Damaged() && !ReadExploredAreas(in.Stream(), stage.exploredAreas, leastAfter)) in.MarkDamaged();
}

void ReadStagedStack(ImageReader& in, StagedGame& stage) {
  if (!in.Damaged() && !ReadLocationStack(in.Stream(), stage.locationStack)) in.MarkDamaged();
}

}  // namespace

int32_t WriteSavedImageV12(DataStream& stream) {
  LatchedWriter out(stream);
  out.Text(GetScenarioId());
  out.I16(1);
  if (const Character* player = GetPlayerCharacter()) WritePlayer(out, stream, *player);
  WriteGlobalVariables(stream);
  out.NoteStream();
  // The saved stack ends with the place where the game was saved. A shop is
  // no place of its own to go back to: it shows over the place its entry
  // pushed, and a game saved while it is open goes on there.
  const bool pushed = IsPlaceToReturnTo(GetCurrentLocation());
  if (pushed) PushLocationReturn();
  WriteLocationStack(stream);
  out.NoteStream();
  if (pushed) DropLocationReturn();
  WriteExploredAreas(stream);
  out.NoteStream();
  out.I16(0);  // trailer chunk count
  out.I16(0);  // trailer key
  return out.Error();
}

ImageReadResult ReadSavedImageV12(DataStream& stream, StagedGame& stage) {
  ImageReader in(stream);
  stage.version = kSavedGameVersion12;
  stage.identity = in.Text();
  if (in.Damaged()) return ImageReadResult::kDamaged;
  if (!IsAcceptedIdentity(stage.identity)) return ImageReadResult::kForeign;
  const int32_t party = in.I16();
  if (party <= 0) return ImageReadResult::kDamaged;
  stage.player = NewStagedPlayer();
  // Every member is read into the one new player.
  for (int32_t member = 0; member < party && !in.Damaged(); ++member) ReadMember(in, stage);
  ReadVariables(in, stage);
  ReadStagedStack(in, stage);
  ReadStagedAreas(in, stage);
  const int32_t trailerChunks = in.I16();
  const int16_t trailerKey = in.I16();
  for (int32_t c = 0; c < trailerChunks && !in.Damaged(); ++c) {
    in.Tag();
    in.Skip(Unmix16(in.U16(), kMixTrailerChunkSize, trailerKey));
  }
  return in.Damaged() ? ImageReadResult::kDamaged : ImageReadResult::kRead;
}

ImageReadResult ReadSavedImageV11(DataStream& stream, StagedGame& stage) {
  ImageReader in(stream);
  stage.version = kSavedGameVersion11;
  const std::string header = in.Text();
  if (in.Damaged()) return ImageReadResult::kDamaged;
  stage.identity = GetField(header, "::", 2);
  if (stage.identity != GetScenarioId()) return ImageReadResult::kForeign;
  stage.player = NewStagedPlayer();
  Character& p = *stage.player;
  p.SetName(GetField(header, "::", 1));

  // 27 plain values in their own order; two are dropped and the current
  // natural protection is computed again by RecomputeValues.
  p.level = in.I16();
  p.naturalProtection = in.I16();
  in.I16();
  p.baseChemicalProtection = in.I16();
  p.baseColdProtection = in.I16();
  p.baseDexterity = in.I16();
  p.baseElectricalProtection = in.I16();
  p.experience = in.I16();
  p.baseFireProtection = in.I16();
  p.gold = in.I16();
  p.baseKarma = in.I16();
  p.baseLuck = in.I16();
  p.magic = in.I16();
  p.baseMaxDamage = in.I16();
  p.baseMaxMagic = in.I16();
  p.baseMaxStamina = in.I16();
  p.baseMinDamage = in.I16();
  p.baseEngageRange = in.I16();
  p.baseNaturalProtection = in.I16();
  p.basePerception = in.I16();
  p.baseSpecialDamage = in.I16();
  p.baseSpeed = in.I16();
  p.stamina = in.I16();
  p.baseStrength = in.I16();
  in.I16();
  p.baseVitality = in.I16();
  p.baseWisdom = in.I16();

  const std::string className = in.Text();
  const std::string raceName = in.Text();
  SetClassAndRace(p, className, raceName);
  ReadVariables(in, stage);
  std::array<std::string, Character::kWornSlots> wornNames;
  for (int32_t slot = 1; slot < Character::kWornSlots; ++slot) wornNames[static_cast<size_t>(slot)] = in.Text();
  const int32_t items = in.I16();
  for (int32_t i = 0; i < items && !in.Damaged(); ++i) p.AddItemCopy(FindItemByName(in.Text()));
  WearByName(p, wornNames);
  // The oldest games stored base values with the worn items' bonuses in them.
  p.RemoveWornItemBonuses();
  p.RecomputeValues();

  ReadStagedStack(in, stage);
  stage.pictureName = in.Text();
  // The experience and the gold follow: an older last area without its
  // marker is told apart from one with it by the room they need.
  ReadStagedAreas(in, stage, kVersion11TailBytes);
  const int32_t experience = static_cast<int32_t>(in.U32());
  const int32_t gold = static_cast<int32_t>(in.U32());
  if (experience != 0) {
    p.experience = experience;
  } else if (p.experience < 0) {
    p.experience = 0;
  }
  if (gold != 0) {
    p.gold = gold;
  } else if (p.gold < 0) {
    p.gold = 0;
  }
  return in.Damaged() ? ImageReadResult::kDamaged : ImageReadResult::kRead;
}
