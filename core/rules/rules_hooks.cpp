/*
 * Holds the hook table through which rules reach the media, and the place check that stops a
 * character's operation after an event. NoteRulePlace must come before the event, MayGoOn after
 * it.
 */
#include "core/rules/rules_hooks.h"

#include "core/rules/character.h"
#include "core/rules/rules_place.h"
#include "presentation/media/sound_effect.h"

RuleHooks gRuleHooks{};

void PlayRuleCue(RuleCue cue) {
  if (gRuleHooks.playCue != nullptr) gRuleHooks.playCue(cue);
}

void InstallMediaRuleHooks() {
  // The cue's enumeration value is the sound number itself, so the values must not be renumbered.
  gRuleHooks.playCue = [](RuleCue cue) { PlaySoundCue(static_cast<int32_t>(cue)); };
}

RulePlace NoteRulePlace() {
  RulePlace place;
  place.guard = NotePlace();
  std::string name;
  place.hadLocation = QueryCurrentLocationName(&name);
  return place;
}

bool IsSameRulePlace(const RulePlace& noted) {
  if (noted.hadLocation) return IsSamePlace(noted.guard);
  std::string name;
  // Gaining a location also counts as a change.
  return !noted.guard.game.Ended() && QueryCurrentMap() == noted.guard.map && !QueryCurrentLocationName(&name);
}

bool MayGoOn(const Character& character, const RulePlace& noted) {
  return !character.IsRetired() && IsSameRulePlace(noted);
}
