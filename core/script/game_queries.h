#pragma once
// What scripts ask of objects that other parts of the engine own: the player,
// the item records, the current location, the current map with its camera and
// encounter, the music and the loading progress dialog.
//
// Every answer comes through one entry of gGameQueries. The code that builds
// an object sets its entries in game_queries.cpp; an entry that nothing has
// set gives the answer for an absent object (no player, no item records, no
// current location, no map, no music track, no progress dialog), which is the
// true answer while that object cannot exist.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/script/event_run_state.h"

class Map;

// The player's numbers that texts and conditions name.
enum class PlayerValue : uint8_t {
  kGold,
  kLevel,
  kExperience,
  kNextLevelNeeded,  // the experience still needed for the next level, uncut
  kStamina,
  kMaxStamina,
  kMagic,
  kMaxMagic,
  kMinDamage,
  kMaxDamage,
  kSpecialDamage,
  kStrength,
  kDexterity,
  kVitality,
  kWisdom,
  kKarma,
  kLuck,
  kSpeed,
  kPerception,
  kNaturalProtection,  // the base natural protection
  kFireProtection,
  kColdProtection,
  kChemicalProtection,
  kElectricalProtection,
};

// The player's names that texts show.
enum class PlayerText : uint8_t {
  kName,
  kClassName,
  kRaceName,
};

struct QueryPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const QueryPoint&) const = default;
};

// The answers while an object does not exist.
namespace absent {
inline bool NoPlayer() { return false; }
inline int32_t NoPlayerValue(PlayerValue) { return 0; }
inline std::string NoPlayerText(PlayerText) { return {}; }
inline bool NoItemCarried(std::string_view) { return false; }
inline QueryPoint NoPlayerCell() { return {}; }
inline bool NoItemRecord(std::string_view) { return false; }
inline bool NoCurrentLocation(std::string*) { return false; }
inline int32_t NoLocationKind() { return 0; }
inline Map* NoCurrentMap() { return nullptr; }
inline int32_t NoCount() { return 0; }
inline QueryPoint NoCameraPosition() { return {}; }
inline bool NoCameraAway() { return false; }
// Before music exists: the volume it will start at (the preferred one, else 100).
int32_t StartingMusicVolume();
inline std::string NoMusicTrack() { return {}; }
inline bool NoProgressDialog() { return false; }
}  // namespace absent

struct GameQueries {
  // The player (characters). The other player entries are asked only while
  // playerExists holds.
  bool (*playerExists)() = absent::NoPlayer;
  int32_t (*playerValue)(PlayerValue value) = absent::NoPlayerValue;
  std::string (*playerText)(PlayerText text) = absent::NoPlayerText;
  // Whether the player carries an item of this name, case ignored.
  bool (*playerCarriesItem)(std::string_view itemName) = absent::NoItemCarried;
  // The player's 0-based map cell.
  QueryPoint (*playerCell)() = absent::NoPlayerCell;

  // Whether an item definition of this name is registered, case ignored
  // (records).
  bool (*itemExists)(std::string_view name) = absent::NoItemRecord;

  // The current location (locations): false when there is none, else true
  // with its name stored.
  bool (*currentLocationName)(std::string* name) = absent::NoCurrentLocation;
  // Its kind: 0 picture, 3 shop, 4 event, 10 map; 0 without a location.
  int32_t (*currentLocationKind)() = absent::NoLocationKind;

  // The current map (map world, map play); the map entries below are asked
  // only while it exists.
  Map* (*currentMap)() = absent::NoCurrentMap;
  // Its living non-player characters, and how many of them have a stamina
  // below 1.
  int32_t (*mapCharacterCount)() = absent::NoCount;
  int32_t (*mapDeadCharacterCount)() = absent::NoCount;
  // The number of characters in the current encounter.
  int32_t (*encounterCharacterCount)() = absent::NoCount;
  // The camera position in pixels, and whether it is away from the player.
  QueryPoint (*cameraPosition)() = absent::NoCameraPosition;
  bool (*cameraAway)() = absent::NoCameraAway;

  // The music (media): the volume 0 to 100 and the playing track's name.
  int32_t (*musicVolume)() = absent::StartingMusicVolume;
  std::string (*musicName)() = absent::NoMusicTrack;

  // Whether a loading progress dialog is open (dialogs).
  bool (*progressDialogOpen)() = absent::NoProgressDialog;
};

// The entries in use; game_queries.cpp sets those whose objects exist.
extern GameQueries gGameQueries;

// Swaps in other answers for one scope (tests script a player or a map so).
class ScopedGameQueries {
 public:
  explicit ScopedGameQueries(const GameQueries& queries) : saved_(gGameQueries) { gGameQueries = queries; }
  ~ScopedGameQueries() { gGameQueries = saved_; }
  ScopedGameQueries(const ScopedGameQueries&) = delete;
  ScopedGameQueries& operator=(const ScopedGameQueries&) = delete;

 private:
  GameQueries saved_;
};

// The questions, with the rules for absent objects applied once here.
bool QueryPlayerExists();
// 0 without a player.
int32_t QueryPlayerValue(PlayerValue value);
// Empty without a player.
std::string QueryPlayerText(PlayerText text);
// False without a player.
bool QueryPlayerCarriesItem(std::string_view itemName);
// The player's 0-based cell; (0, 0) without a player.
QueryPoint QueryPlayerCell();
// A player exists and its stamina is 0 or less: a skill table's level events
// stop running then, in a game or not.
bool PlayerOutOfStamina();
// An event stops after an action that left the player without stamina, but
// only during a game: PlayerOutOfStamina and a game is in progress.
bool PlayerStaminaStop();

bool QueryItemExists(std::string_view name);

// False without a current location, else true with its name stored.
bool QueryCurrentLocationName(std::string* name);
int32_t QueryCurrentLocationKind();

Map* QueryCurrentMap();
// Each 0 without a current map.
int32_t QueryMapCharacterCount();
int32_t QueryMapDeadCharacterCount();
int32_t QueryEncounterCharacterCount();
QueryPoint QueryCameraPosition();
// True with a player and a current map while the camera is away from the
// player.
bool QueryCameraLocked();

int32_t QueryMusicVolume();
std::string QueryMusicName();
bool QueryGameLoading();

// Code that walks the map and then runs something that may change the map or
// the location (events, combat turns, sprite ticks) notes the place first and
// returns at once, touching nothing, when the place changed meanwhile. The
// place is the game's too: once another game has begun (the same place may
// be entered in it) or the game stopped, it is no longer the noted one.
struct PlaceGuard {
  Map* map = nullptr;
  std::string locationName;
  GameWatch game;
};
PlaceGuard NotePlace();
// True while the noted game goes on, the current map is the noted one, a
// current location exists and its name equals the noted name exactly.
bool IsSamePlace(const PlaceGuard& noted);
