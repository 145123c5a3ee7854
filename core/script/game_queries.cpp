#include "core/script/game_queries.h"

#include <utility>

#include "core/app/settings.h"
#include "core/locations/location.h"
#include "core/records/record_lists.h"
#include "core/rules/player_queries.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/progress_dialog.h"
#include "presentation/media/music.h"

namespace absent {

int32_t StartingMusicVolume() {
  const int32_t preferred = GetPreferredMusicVolume();
  return preferred >= 0 ? preferred : 100;
}

}  // namespace absent

namespace {

bool ProgressDialogOpen() { return GetProgressDialog() != nullptr; }

int32_t CurrentMusicVolume() { return gMusicVolume; }

}  // namespace

// Each part that builds one of these objects sets its entries here.
GameQueries gGameQueries{
    .playerExists = PlayerExistsAnswer,
    .playerValue = PlayerValueAnswer,
    .playerText = PlayerTextAnswer,
    .playerCarriesItem = PlayerCarriesItemAnswer,
    .playerCell = PlayerCellAnswer,
    .itemExists = ItemExists,
    .currentLocationName = GetCurrentLocationName,
    .currentLocationKind = GetCurrentLocationKind,
    .musicVolume = CurrentMusicVolume,
    .musicName = GetMusicName,
    .progressDialogOpen = ProgressDialogOpen,
};

bool QueryPlayerExists() { return gGameQueries.playerExists(); }

int32_t QueryPlayerValue(PlayerValue value) { return QueryPlayerExists() ? gGameQueries.playerValue(value) : 0; }

std::string QueryPlayerText(PlayerText text) { return QueryPlayerExists() ? gGameQueries.playerText(text) : std::string(); }

bool QueryPlayerCarriesItem(std::string_view itemName) {
  return QueryPlayerExists() && gGameQueries.playerCarriesItem(itemName);
}

QueryPoint QueryPlayerCell() { return QueryPlayerExists() ? gGameQueries.playerCell() : QueryPoint{}; }

bool PlayerOutOfStamina() { return QueryPlayerExists() && gGameQueries.playerValue(PlayerValue::kStamina) <= 0; }

bool PlayerStaminaStop() { return PlayerOutOfStamina() && IsGameInProgress(); }

bool QueryItemExists(std::string_view name) { return gGameQueries.itemExists(name); }

bool QueryCurrentLocationName(std::string* name) {
  std::string found;
  if (!gGameQueries.currentLocationName(&found)) return false;
  if (name != nullptr) *name = std::move(found);
  return true;
}

int32_t QueryCurrentLocationKind() { return gGameQueries.currentLocationKind(); }

Map* QueryCurrentMap() { return gGameQueries.currentMap(); }

int32_t QueryMapCharacterCount() { return QueryCurrentMap() != nullptr ? gGameQueries.mapCharacterCount() : 0; }

int32_t QueryMapDeadCharacterCount() {
  return QueryCurrentMap() != nullptr ? gGameQueries.mapDeadCharacterCount() : 0;
}

int32_t QueryEncounterCharacterCount() {
  return QueryCurrentMap() != nullptr ? gGameQueries.encounterCharacterCount() : 0;
}

QueryPoint QueryCameraPosition() { return QueryCurrentMap() != nullptr ? gGameQueries.cameraPosition() : QueryPoint{}; }

bool QueryCameraLocked() { return QueryPlayerExists() && QueryCurrentMap() != nullptr && gGameQueries.cameraAway(); }

int32_t QueryMusicVolume() { return gGameQueries.musicVolume(); }

std::string QueryMusicName() { return gGameQueries.musicName(); }

bool QueryGameLoading() { return gGameQueries.progressDialogOpen(); }

PlaceGuard NotePlace() {
  PlaceGuard place;
  place.map = QueryCurrentMap();
  QueryCurrentLocationName(&place.locationName);
  return place;
}

bool IsSamePlace(const PlaceGuard& noted) {
  if (noted.game.Ended() || QueryCurrentMap() != noted.map) return false;
  std::string name;
  return QueryCurrentLocationName(&name) && name == noted.locationName;
}
