#pragma once
// What the rules hand to parts of the engine that show and sound things: the
// sound cues of fights and item use, the level-up notice and the
// spell-learning choice. Each is installed by the part that makes it (media,
// the dialogs); until then nothing is played or shown.
#include <cstdint>
#include <vector>

class Character;

// The engine's fixed sound cues.
enum class RuleCue : int32_t {
  kAttackSuccess = 0,
  kAttackMiss = 2,
  kAttackReceive = 3,
  kBlockSuccess = 4,
  kArmorWear = 6,
  kUsePotion = 7,
};

// One level of the spell-learning choice and how many spells of it to pick.
struct SpellChoice {
  int32_t level = 0;
  int32_t count = 0;
  bool operator==(const SpellChoice&) const = default;
};

using RuleCuePlayer = void (*)(RuleCue cue);
// The modal level-up notice: the new level and the experience the next needs.
using LevelUpNotice = void (*)(Character& character);

// The spell-learning dialog with its levels and counts.
using SpellLearnChooser = void (*)(const std::vector<SpellChoice>& choices);

struct RuleHooks {
  RuleCuePlayer playCue = nullptr;
  LevelUpNotice showLevelUp = nullptr;
  SpellLearnChooser chooseSpellsToLearn = nullptr;
};

extern RuleHooks gRuleHooks;

void PlayRuleCue(RuleCue cue);
// The engine's start-up puts in the media's cue player.
void InstallMediaRuleHooks();

// Swaps in other hooks for one scope (tests record what is played or shown).
class ScopedRuleHooks {
 public:
  explicit ScopedRuleHooks(const RuleHooks& hooks) : saved_(gRuleHooks) { gRuleHooks = hooks; }
  ~ScopedRuleHooks() { gRuleHooks = saved_; }
  ScopedRuleHooks(const ScopedRuleHooks&) = delete;
  ScopedRuleHooks& operator=(const ScopedRuleHooks&) = delete;

 private:
  RuleHooks saved_;
};
