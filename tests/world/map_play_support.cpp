/*
 * Sets up play on a grid map with a clock the test holds still, and records what the events do.
 * Actions built here go through the one replaced action row to ScriptedHandler, which writes to a
 * log shared by the whole file. SetUp has to run before a map is made, and a map has to exist
 * before characters are put on it. TearDown undoes the global state in an order that keeps objects
 * alive while others may still point to them.
 */
#include "tests/world/map_play_support.h"

#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/locations/location.h"
#include "core/records/record_lists.h"
#include "core/script/action_table.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "core/script/retire_list.h"
#include "core/script/text_expansion.h"
#include "platform/runtime/plat_clock.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/grid_map.h"
#include "world/image_slot.h"
#include "world/map_sprite.h"

namespace kqtest {

namespace {

// The action row whose handler tests take over ("Launch U").
constexpr int32_t kScriptedRow = 36;

// Time stands still until SetTestClock changes this. It is only ever given 32-bit values or
// SetUp's 100000, so the cast in ClockTick loses nothing and both clock functions agree.
int64_t gClockMs = 0;
int64_t ClockCounter() { return gClockMs; }
uint32_t ClockTick() { return static_cast<uint32_t>(gClockMs); }

std::vector<std::string> gLog;

// "leave:<text>" logs the text and makes "There" the current location;
// anything else is logged, its text variables expanded.
void ScriptedHandler(const EventAction& action) {
  std::string text = action.GetParameter(0);
  if (text.rfind("leave:", 0) == 0) {
    // Drops the six characters of "leave:", so "leave:bye" logs "bye". The location changes before
    // the text is expanded below.
    text = text.substr(6);
    SetCurrentLocation(FindLocationByName("There"));
  }
  gLog.push_back(ExpandText(text));
}

std::unique_ptr<ScopedActionHandler> gScripted;

// Animation 0 walks in eight directions, animation 1 (mode 3) in four.
std::string Walk() {
  return BuildAnimationDefBytes(
      AnimationDefSpec("walk", {"man.bmp"}, {PlainAnimation("walk", 0, 0, 1), PlainAnimation("walk4", 3, 0, 1)}));
}

// A sprite playing the walk, on the centre of the cell; its character owns it.
MapSprite* WalkerSprite(int32_t x, int32_t y, int32_t cellSize = 32) {
  auto* sprite = new MapSprite;
  sprite->SetImageSlot(new ImageSlot("Pictures/walk.zan"), SlotOwnership::kOwned);
  sprite->SetAnimation(0, PlayOnce::kNo);
  // The centre in pixels: column 2 with cells of 32 gives 2 * 32 + 16 = 80.
  sprite->SetPosition(x * cellSize + cellSize / 2, y * cellSize + cellSize / 2);
  return sprite;
}

}  // namespace

void SetTestClock(uint32_t milliseconds) { gClockMs = milliseconds; }

void MapPlayTest::SetUp() {
  WorldTest::SetUp();
  gClockMs = 100000;
  const PlatClockSources sources = {ClockCounter, 1000, ClockTick};
  PlatSetClockSources(&sources);
  MountWithEvents({});
  ClearAllRecordLists();
  AddPictureLocation("Here");
  AddPictureLocation("There");
  SetCurrentLocation(FindLocationByName("Here"));
  gLog.clear();
  gScripted = std::make_unique<ScopedActionHandler>(kScriptedRow, ScriptedHandler);
  gMapExitEdge = 4;
  SetGameInProgress(true);
  InitInput();
  SetKeyboardControlEnabled(true);
  SetMouseControlEnabled(true);
}

void MapPlayTest::TearDown() {
  // The player's sprite goes while its map is still there.
  DeletePlayer();
  DrainRetired();
  map.reset();
  DrainRetired();
  // Cleared only after the player and the map are gone, as these may still hold the raw pointers
  // that LogEvent gave out.
  events_.clear();
  gScripted.reset();
  ShutdownInput();
  SetKeyboardControlEnabled(true);
  SetMouseControlEnabled(true);
  SetCurrentLocation(nullptr);
  ClearAllRecordLists();
  SetEncounterInProgress(false);
  SetGameInProgress(false);
  gMapExitEdge = 4;
  PlatSetClockSources(nullptr);
  WorldTest::TearDown();
}

// The old map is destroyed before the next is built; assignment alone would build the new one
// first, so two would exist for a moment. A player from an earlier call keeps its stamina and
// speed, and only its cell and sprite are replaced.
Map& MapPlayTest::MakeMap(const std::vector<std::string>& rows, int32_t px, int32_t py, int32_t cellSize) {
  map.reset();
  map = MakeGridMap(rows, cellSize);
  map->viewRect = IntRect{0, 0, 320, 240};
  if (gPlayer == nullptr) {
    CreatePlayer();
    gPlayer->baseMaxStamina = 40;
    // Two ticks a step.
    gPlayer->baseSpeed = 16;
    gPlayer->RecomputeValues();
    gPlayer->stamina = 40;
  }
  gPlayer->tileX = px;
  gPlayer->tileY = py;
  delete gPlayer->sprite;
  gPlayer->sprite = WalkerSprite(px, py, cellSize);
  return *map;
}

// Needs a map from MakeMap with the default cell size of 32, since the sprite is placed for that
// size. Stamina is set after RecomputeValues, so the character starts with exactly the value asked
// for.
Character& MapPlayTest::Npc(int32_t x, int32_t y, int16_t stamina) {
  auto* c = new Character();
  c->tileX = x;
  c->tileY = y;
  c->side = -1;
  c->baseMaxStamina = stamina;
  c->RecomputeValues();
  c->stamina = stamina;
  c->sprite = WalkerSprite(x, y);
  map->characterSprites.push_back(c->sprite);
  map->characters.push_back(c);
  return *c;
}

void MapPlayTest::UseFourDirections(Character& character) {
  if (character.sprite != nullptr) character.sprite->SetAnimation(1, PlayOnce::kNo);
}

void MapPlayTest::Settle(Character& character) {
  if (character.sprite == nullptr) return;
  character.sprite->playing = 0;
  character.sprite->playingOnce = 0;
  character.sprite->remainingX = character.sprite->remainingY = 0.0f;
}

void MapPlayTest::MountWithEvents(const std::vector<NamedEvent>& events) {
  Mount({PictureFile("man.bmp", 16, 16), {"walk.zan", Walk()}}, events);
}

ActionSpec MapPlayTest::LogAction(const std::string& text) {
  ActionSpec action{"", "Launch U", {text}};
  // Fills the list up to the row's parameter count; the text stays first, where ScriptedHandler
  // reads it.
  action.parameters.resize(GetActionParameterCount(kScriptedRow));
  return action;
}

// The fixture owns the event through a unique_ptr, so the returned pointer stays valid as more
// events are added, until TearDown.
const Event* MapPlayTest::LogEvent(const std::string& text) {
  auto stream = MemoryStreamOf(BuildEventBytes(EventSpec({LogAction(text)})));
  events_.push_back(std::make_unique<Event>(*stream));
  return events_.back().get();
}

const Event* MapPlayTest::LeaveEvent(const std::string& text) { return LogEvent("leave:" + text); }

std::vector<std::string> MapPlayTest::Log() const { return gLog; }

void MapPlayTest::ClearLog() { gLog.clear(); }

}  // namespace kqtest
