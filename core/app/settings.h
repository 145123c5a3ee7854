#pragma once
// The game settings: the screen, the menu bar, the map keys, the plugin and
// character creation switches, and the scenario's names. Start-up and the
// scenario options reader set them; the rest of the engine reads them here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Record kinds that plugins may add to, one switch each.
inline constexpr int32_t kPluginKindCount = 15;

// Screen modes.
enum : int32_t {
  kScreenModeAsk = 0,
  kScreenModeWindowed = 1,
  kScreenModeFullscreen = 2,
};

extern int32_t gScreenWidth;
extern int32_t gScreenHeight;
extern int32_t gColorDepth;
extern int32_t gScreenMode;
extern uint8_t gScreenModeLocked;
extern uint8_t gShowMenuBar;
extern int32_t gAttackKey;
extern int32_t gBlockKey;
extern int32_t gJournalKey;
extern uint8_t gPluginsEnabled;
extern uint8_t gSkipPluginChoice;
extern uint8_t gPluginKindEnabled[kPluginKindCount];
extern uint8_t gAskPlayerName;
extern uint8_t gAskPlayerRace;
extern uint8_t gAskPlayerClass;
extern uint8_t gShowCharacterCreation;
extern uint8_t gFadesEnabled;
extern std::string gGameTitle;
extern std::string gScenarioId;
extern std::string gMoneyItemName;
extern std::string gDefaultPlayerPictureName;
// The player's music volume (0 to 100) from the preference file; -1 when the
// preferences hold none. The music player takes it when it starts.
extern int32_t gPreferredMusicVolume;
// The active plugins in load order; each name is also its folder under "Plugins/".
// Sounds, music and movies look in these folders first.
extern std::vector<std::string> gActivePluginNames;

// Puts every setting back to its value at program start.
void ResetSettings();

int32_t GetScreenWidth();
void SetScreenWidth(int32_t width);
int32_t GetScreenHeight();
void SetScreenHeight(int32_t height);
int32_t GetColorDepth();
void SetColorDepth(int32_t bits);
int32_t GetScreenMode();
// Does nothing while the mode is locked; a mode other than 0, 1 or 2 is taken
// as windowed.
void SetScreenMode(int32_t mode);
bool GetScreenModeLocked();
void SetScreenModeLocked(bool locked);
bool GetShowMenuBar();
void SetShowMenuBar(bool show);

int32_t GetAttackKey();
void SetAttackKey(int32_t key);
int32_t GetBlockKey();
void SetBlockKey(int32_t key);
int32_t GetJournalKey();
void SetJournalKey(int32_t key);

bool GetPluginsEnabled();
void SetPluginsEnabled(bool enabled);
bool GetSkipPluginChoice();
void SetSkipPluginChoice(bool skip);
// False for an index outside 0..14.
bool GetPluginKindEnabled(int32_t index);
// Ignored for an index outside 0..14.
void SetPluginKindEnabled(int32_t index, bool enabled);

bool GetAskPlayerName();
void SetAskPlayerName(bool ask);
bool GetAskPlayerRace();
void SetAskPlayerRace(bool ask);
bool GetAskPlayerClass();
void SetAskPlayerClass(bool ask);
bool GetShowCharacterCreation();
void SetShowCharacterCreation(bool show);
bool GetFadesEnabled();
void SetFadesEnabled(bool enabled);

const std::string& GetGameTitle();
void SetGameTitle(std::string_view title);
const std::string& GetScenarioId();
void SetScenarioId(std::string_view id);
const std::string& GetMoneyItemName();
void SetMoneyItemName(std::string_view name);
const std::string& GetDefaultPlayerPictureName();
void SetDefaultPlayerPictureName(std::string_view name);
// Scenarios have no default player name: always the empty text.
void GetDefaultPlayerName(std::string& name);

int32_t GetPreferredMusicVolume();
