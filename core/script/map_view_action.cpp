#include "core/script/map_view_action.h"

#include <string>

#include "core/locations/location.h"
#include "core/rules/character.h"
#include "core/script/event_action.h"
#include "presentation/dialogs/map_view_dialog.h"
#include "world/explored_area.h"
#include "world/map.h"

namespace {

bool IsOne(const std::string& text) { return text == "1"; }

MapViewFacts FactsOfTheMap(const std::string& placeName, bool applyExplored) {
  MapViewFacts facts;
  if (Map* map = gCurrentMap) {
    facts.hasMap = true;
    facts.columns = map->width;
    facts.rows = map->height;
    for (const Character* character : map->characters) {
      MapViewFacts::Mark mark;
      character->GetTilePosition(mark.x, mark.y);
      mark.living = character->stamina > 0;
      facts.characters.push_back(mark);
    }
  }
  if (const Character* player = GetPlayer()) player->GetTilePosition(facts.playerX, facts.playerY);
  // A place never explored gets an empty area here, which hides the whole picture.
  if (applyExplored) facts.explored = &GetExploredArea(placeName, 0, 0)->GetMask();
  return facts;
}

}  // namespace

void DoMapViewAction(const EventAction& action) {
  const Location* location = GetCurrentLocation();
  if (location == nullptr) return;
  const std::string& name = location->GetName();
  const bool applyExplored = IsOne(action.GetParameter(3));
  auto* dialog = new MapViewDialog(name, IsOne(action.GetParameter(4)) ? action.GetParameter(5) : std::string(),
                                   action.GetParameter(0),
                                   IsOne(action.GetParameter(1)) ? MarkLiving::kYes : MarkLiving::kNo,
                                   IsOne(action.GetParameter(2)) ? MarkOthers::kYes : MarkOthers::kNo,
                                   applyExplored ? ApplyExplored::kYes : ApplyExplored::kNo,
                                   FactsOfTheMap(name, applyExplored));
  const PlayerWait wait;
  RunModalDialog(dialog);
}
