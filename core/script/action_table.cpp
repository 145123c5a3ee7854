/*
 * Turns the type name of an action into a row index, and the index into the row's parameter count
 * and handler. The index is the only key the other functions take, and each of them checks its
 * range, so the "no row" index can be passed on without a test. The table is writable because
 * ScopedActionHandler swaps handlers in place; a row pointer already handed out therefore sees the
 * swap at once.
 */
#include "core/script/action_table.h"

#include "core/script/action_handlers.h"
#include "core/script/dialog_actions.h"
#include "core/script/map_view_action.h"
#include "core/script/media_actions.h"
#include "core/script/place_actions.h"
#include "core/script/player_actions.h"

namespace {

// Order decides: the first prefix a type name begins with wins, so every
// longer prefix stands before the shorter one it extends ("Co", "Ca" and
// "Change G" before "C"; "Play S" before "Play " before "P"; ...). "Play "
// ends with a blank. Rows without a handler belong to parts of the engine
// that fill them when they are made.
ActionRow gActionRows[kActionRowCount] = {
    {"D", 10, DoDialogAction},                 // 0
    {"Co", 5, DoConditionAction},              // 1
    {"Ca", 1, DoCallAction},                   // 2
    {"End", 0, DoEndAction},                   // 3
    {"Change G", 3, DoChangeGlobalAction},     // 4
    {"Te", 3, DoTeleportAction},               // 5
    {"As", 7, DoAskAction},                    // 6
    {"A", 3, DoAttributeAction},               // 7
    {"I", 2, DoItemsAction},                   // 8
    {"Launch I", 10, DoDropItemsAction},       // 9
    {"G", 2, DoGoldAction},                    // 10
    {"Play S", 2, DoPlaySoundAction},          // 11
    {"Play ", 2, DoPlayMusicAction},           // 12
    {"Movie D", 8, DoMovieDialogAction},       // 13
    {"Mo", 3, DoMovieAction},                  // 14
    {"Ra", 3, DoRandomAction},                 // 15
    {"Eng", 1, DoEngineCommandAction},         // 16
    {"Me", 1, DoMenuBarAction},                // 17
    {"F", 2, DoFadeAction},                    // 18
    {"Map P", 2, DoMapPositionAction},         // 19
    {"Player M", 1, DoPlayerPictureAction},    // 20
    {"Player B", 1, DoPlayerBAction},          // 21
    {"P", 1, DoPortraitAction},                // 22
    {"Ref", 0, DoRefreshAction},               // 23
    {"C", 8, DoChangeCellAction},              // 24
    {"Sa", 0, DoSavePlaceAction},              // 25
    {"R", 0, DoReturnPlaceAction},             // 26
    {"W", 10, DoWaitAction},                   // 27
    {"Spell S", 10, DoSpellChoiceAction},      // 28
    {"Sp", 2, DoSpellAction},                  // 29
    {"St", 10, DoSpritesAction},               // 30
    {"N", 10, DoCharactersAction},             // 31
    {"M", 10, DoMapViewAction},                // 32
    {"S", 10, DoMusicVolumeAction},            // 33
    {"U", 10, DoControlSwitchesAction},        // 34
    {"T", 10, DoJournalAction},                // 35
    {"Launch U", 10, DoWebLinkAction},         // 36
};

}  // namespace

// "Change Global" fails "D", "Co", "Ca" and "End" and stops at row 4, long before the bare "C" of
// row 24. An empty name begins with none of the prefixes and ends as kNoActionRow.
int32_t GetActionTypeIndex(std::string_view typeName) {
  for (int32_t i = 0; i < kActionRowCount; ++i) {
    if (typeName.starts_with(gActionRows[i].prefix)) return i;
  }
  return kNoActionRow;
}

const ActionRow* GetActionRow(int32_t index) {
  // kNoActionRow equals kActionRowCount, so the upper bound turns it away together with the other
  // bad indices.
  if (index < 0 || index >= kActionRowCount) return nullptr;
  return &gActionRows[index];
}

uint32_t GetActionParameterCount(int32_t index) {
  const ActionRow* row = GetActionRow(index);
  return row != nullptr ? row->parameterCount : 0;
}

// Objects for the same row must end in the reverse order of their making, as nested scopes do,
// because each one puts back the handler it found. An index out of range leaves the table
// untouched.
ScopedActionHandler::ScopedActionHandler(int32_t index, ActionHandler handler) : index_(index), saved_(nullptr) {
  if (index_ < 0 || index_ >= kActionRowCount) return;
  saved_ = gActionRows[index_].handler;
  gActionRows[index_].handler = handler;
}

ScopedActionHandler::~ScopedActionHandler() {
  // Repeats the constructor's range check, so a handler is put back only where one was replaced.
  if (index_ >= 0 && index_ < kActionRowCount) gActionRows[index_].handler = saved_;
}
