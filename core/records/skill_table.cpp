/*
 * Reads a skill table, works out the experience a level needs, and runs the events of a level
 * reached. Levels up to 20 come straight from the stored array; higher ones are computed on each
 * call from the last two entries and the growth factor.
 */
#include "core/records/skill_table.h"

#include <cmath>
#include <limits>

#include "core/data/data_stream.h"
#include "core/records/record_lists.h"
#include "core/script/event_run_state.h"
#include "core/script/game_queries.h"
#include "core/script/level_event.h"

SkillTable::SkillTable(DataStream& stream) : ScenarioRecord(stream) { Read(stream); }

SkillTable::~SkillTable() = default;

int32_t SkillTable::Read(DataStream& stream) {
  for (uint32_t& value : experience_) value = stream.ReadInt32();
  const int32_t tenths = static_cast<int32_t>(stream.ReadInt32());
  growth_ = static_cast<float>(tenths) * 0.1f;
  levelEvents_.clear();
  const int32_t count = static_cast<int16_t>(stream.ReadInt16());
  for (int32_t i = 0; i < count; ++i) levelEvents_.push_back(std::make_unique<LevelEvent>(stream));
  SetLoaded(true);
  return 0;
}

uint32_t SkillTable::GetStoredExperience(int32_t level) const {
  if (level < 1 || level > kStoredLevels) return 0;
  return experience_[static_cast<size_t>(level - 1)];
}

double SkillTable::GetExperienceForLevel(int32_t level) const {
  if (level < 1) return 0.0;
  if (level <= kStoredLevels) return static_cast<double>(GetStoredExperience(level));
  const uint32_t e20 = experience_[kStoredLevels - 1];
  const uint32_t e19 = experience_[kStoredLevels - 2];
  // Subtracted as unsigned, so an E20 below E19 wraps to a large positive difference instead of a
  // negative one.
  double d = static_cast<double>(static_cast<uint32_t>(e20 - e19));
  const double growth = static_cast<double>(growth_);
  const int64_t rounds = std::min<int64_t>(int64_t{level} - kStoredLevels, kMaxGrowthRounds);
  // With E19 1000, E20 1200 and growth 0.5, D starts at 200. Level 21 adds 100 and gives 1200 +
  // 300 = 1500; level 22 adds 150 and gives 1650.
  for (int64_t i = 0; i < rounds; ++i) {
    const double product = std::trunc(d * growth);
    // Truncation to a signed 32-bit value, clamped where it would not fit.
    int32_t x = 0;
    if (product >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
      x = std::numeric_limits<int32_t>::max();
    } else if (product <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
      x = std::numeric_limits<int32_t>::min();
    } else if (!std::isnan(product)) {
      x = static_cast<int32_t>(product);
    }
    // Integer division drops the last digit: 157 becomes 150, and 9 becomes 0, which ends the
    // growth.
    x = 10 * (x / 10);
    // D never changes again.
    if (x == 0) break;
    d += static_cast<double>(x);
  }
  return static_cast<double>(e20) + d;
}

void SkillTable::RunLevelEvents(int32_t newLevel) const {
  if (levelEvents_.empty()) return;
  // One that quit, or began, opened or ended a game, is the last: the rest
  // are the old game's.
  const GameWatch game;
  for (const auto& entry : levelEvents_) {
    if (entry->GetLevel() == 0) entry->Run();
    if (game.Ended()) return;
    // Leaves only this loop. The next one still starts, and tests stamina only after its first
    // entry has had its turn.
    if (PlayerOutOfStamina()) break;
  }
  for (const auto& entry : levelEvents_) {
    if (entry->GetLevel() == newLevel) entry->Run();
    if (game.Ended() || PlayerOutOfStamina()) return;
  }
}

RecordRegistry<SkillTable> gSkillTableList;

void AddSkillTableFromStream(DataStream& stream) { gSkillTableList.AddFromStream(stream); }
void ClearSkillTables() { gSkillTableList.Clear(); }
