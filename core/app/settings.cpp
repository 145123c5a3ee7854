/*
 * Holds the game's settings as plain globals and gives each a getter and most a setter. Switches
 * are stored as bytes holding 0 or 1 and handed out as bool, with Flag doing the conversion on the
 * way in. Two groups check what they are given: the screen mode, which can be locked against
 * change, and the plugin kinds, whose index must lie in the array. ResetSettings repeats the
 * starting values above it, so a change to a default has to be made in both places.
 */
#include "core/app/settings.h"

#include <algorithm>

int32_t gScreenWidth = 640;
int32_t gScreenHeight = 480;
int32_t gColorDepth = 24;
int32_t gScreenMode = kScreenModeWindowed;
uint8_t gScreenModeLocked = 0;
uint8_t gShowMenuBar = 0;
int32_t gAttackKey = 'x';
int32_t gBlockKey = 'z';
int32_t gJournalKey = 'j';
uint8_t gPluginsEnabled = 0;
uint8_t gSkipPluginChoice = 0;
uint8_t gPluginKindEnabled[kPluginKindCount] = {};
uint8_t gAskPlayerName = 1;
uint8_t gAskPlayerRace = 1;
uint8_t gAskPlayerClass = 1;
uint8_t gShowCharacterCreation = 1;
uint8_t gFadesEnabled = 0;
std::string gGameTitle;
std::string gScenarioId;
std::string gMoneyItemName;
std::string gDefaultPlayerPictureName;
int32_t gPreferredMusicVolume = -1;

namespace {
uint8_t Flag(bool value) { return value ? 1 : 0; }
}  // namespace

// Writes the variables directly instead of going through the setters. SetScreenMode would return
// early while the mode is locked, and the old mode would then survive the reset.
void ResetSettings() {
  gScreenWidth = 640;
  gScreenHeight = 480;
  gColorDepth = 24;
  gScreenMode = kScreenModeWindowed;
  gScreenModeLocked = 0;
  gShowMenuBar = 0;
  gAttackKey = 'x';
  gBlockKey = 'z';
  gJournalKey = 'j';
  gPluginsEnabled = 0;
  gActivePluginNames.clear();
  gSkipPluginChoice = 0;
  std::fill(std::begin(gPluginKindEnabled), std::end(gPluginKindEnabled), uint8_t{0});
  gAskPlayerName = 1;
  gAskPlayerRace = 1;
  gAskPlayerClass = 1;
  gShowCharacterCreation = 1;
  gFadesEnabled = 0;
  gGameTitle.clear();
  gScenarioId.clear();
  gMoneyItemName.clear();
  gDefaultPlayerPictureName.clear();
  gPreferredMusicVolume = -1;
}

int32_t GetScreenWidth() { return gScreenWidth; }
// The size and depth setters store whatever they get; a caller that needs a sensible range must
// check it first.
void SetScreenWidth(int32_t width) { gScreenWidth = width; }
int32_t GetScreenHeight() { return gScreenHeight; }
void SetScreenHeight(int32_t height) { gScreenHeight = height; }
int32_t GetColorDepth() { return gColorDepth; }
void SetColorDepth(int32_t bits) { gColorDepth = bits; }
int32_t GetScreenMode() { return gScreenMode; }

void SetScreenMode(int32_t mode) {
  if (gScreenModeLocked != 0) return;
  // The range test relies on the three modes being the consecutive values 0 to 2. Mode 0 (ask) is
  // kept as it is, while 5 or -1 becomes 1 (windowed).
  gScreenMode = (mode >= kScreenModeAsk && mode <= kScreenModeFullscreen) ? mode : kScreenModeWindowed;
}

bool GetScreenModeLocked() { return gScreenModeLocked != 0; }
// Locking freezes the mode in force at that moment, so the wanted mode has to be set before the
// lock.
void SetScreenModeLocked(bool locked) { gScreenModeLocked = Flag(locked); }
bool GetShowMenuBar() { return gShowMenuBar != 0; }
void SetShowMenuBar(bool show) { gShowMenuBar = Flag(show); }

int32_t GetAttackKey() { return gAttackKey; }
void SetAttackKey(int32_t key) { gAttackKey = key; }
int32_t GetBlockKey() { return gBlockKey; }
void SetBlockKey(int32_t key) { gBlockKey = key; }
int32_t GetJournalKey() { return gJournalKey; }
void SetJournalKey(int32_t key) { gJournalKey = key; }

bool GetPluginsEnabled() { return gPluginsEnabled != 0; }
void SetPluginsEnabled(bool enabled) { gPluginsEnabled = Flag(enabled); }
bool GetSkipPluginChoice() { return gSkipPluginChoice != 0; }
void SetSkipPluginChoice(bool skip) { gSkipPluginChoice = Flag(skip); }

bool GetPluginKindEnabled(int32_t index) {
  if (index < 0 || index >= kPluginKindCount) return false;
  return gPluginKindEnabled[index] != 0;
}

void SetPluginKindEnabled(int32_t index, bool enabled) {
  if (index < 0 || index >= kPluginKindCount) return;
  gPluginKindEnabled[index] = Flag(enabled);
}

bool GetAskPlayerName() { return gAskPlayerName != 0; }
void SetAskPlayerName(bool ask) { gAskPlayerName = Flag(ask); }
bool GetAskPlayerRace() { return gAskPlayerRace != 0; }
void SetAskPlayerRace(bool ask) { gAskPlayerRace = Flag(ask); }
bool GetAskPlayerClass() { return gAskPlayerClass != 0; }
void SetAskPlayerClass(bool ask) { gAskPlayerClass = Flag(ask); }
bool GetShowCharacterCreation() { return gShowCharacterCreation != 0; }
void SetShowCharacterCreation(bool show) { gShowCharacterCreation = Flag(show); }
bool GetFadesEnabled() { return gFadesEnabled != 0; }
void SetFadesEnabled(bool enabled) { gFadesEnabled = Flag(enabled); }

// The text getters return a reference to the global itself, so the text a caller sees changes with
// the next set or reset; copy it to keep it.
const std::string& GetGameTitle() { return gGameTitle; }
// Assigning the view copies its characters, so the caller's buffer need not outlive the call.
void SetGameTitle(std::string_view title) { gGameTitle = title; }
const std::string& GetScenarioId() { return gScenarioId; }
void SetScenarioId(std::string_view id) { gScenarioId = id; }
const std::string& GetMoneyItemName() { return gMoneyItemName; }
void SetMoneyItemName(std::string_view name) { gMoneyItemName = name; }
const std::string& GetDefaultPlayerPictureName() { return gDefaultPlayerPictureName; }
void SetDefaultPlayerPictureName(std::string_view name) { gDefaultPlayerPictureName = name; }
void GetDefaultPlayerName(std::string& name) { name.clear(); }

int32_t GetPreferredMusicVolume() { return gPreferredMusicVolume; }
