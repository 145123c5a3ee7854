#pragma once
// A skill table ("Players/Skill Tables/"): the experience each level needs
// and the events that run when a level is reached. A character uses the
// table named as its class.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/records/scenario_record.h"

class LevelEvent;

class SkillTable : public ScenarioRecord {
 public:
  static constexpr int32_t kStoredLevels = 20;
  // Levels above the stored ones are grown this many times at most; a
  // higher level needs what this one needs.
  static constexpr int32_t kMaxGrowthRounds = 10000;

  // Named from the stream, then read; always loaded.
  explicit SkillTable(DataStream& stream);
  ~SkillTable() override;
  SkillTable(const SkillTable&) = delete;
  SkillTable& operator=(const SkillTable&) = delete;

  // Stored form (big-endian): 20 x u32 experience for levels 1 to 20, i32
  // growth in tenths, i16 level event count (0 or less: none), that many
  // level event records.
  int32_t Read(DataStream& stream);

  // Levels 1 to 20: the stored value, unsigned. Above: the difference D of
  // levels 20 and 19 (unsigned, wrapping) grows once per level beyond 20 by
  // x = D x growth (double, truncated toward zero and clamped to the signed
  // 32-bit range) cut to a multiple of 10, and the result is E20 + D. The
  // growth stops once x is 0, and after 10000 rounds. Below 1: 0.
  double GetExperienceForLevel(int32_t level) const;

  // Runs the level events for a level just reached: first every entry of
  // level 0, stopping when the player has no stamina left, then every entry
  // of this level, ending as soon as the player has none.
  void RunLevelEvents(int32_t newLevel) const;

  uint32_t GetStoredExperience(int32_t level) const;
  float GetGrowth() const { return growth_; }
  const std::vector<std::unique_ptr<LevelEvent>>& GetLevelEvents() const { return levelEvents_; }

 private:
  std::array<uint32_t, kStoredLevels> experience_{};
  float growth_ = 0.0f;
  std::vector<std::unique_ptr<LevelEvent>> levelEvents_;
};
