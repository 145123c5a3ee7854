/*
 * Runs a map as a location: entry loads the map file, places the player, fits the view to the
 * interface layout and runs the entry events; each step then shares the input out between layout,
 * hot spots, hot keys and the map itself. The loaded map belongs to map_ from the end of loading
 * until Leave retires it, while gCurrentMap, gOpenMapLocation and the current location only point.
 * Events run in the middle of Enter and Step and may leave the place, so both check for that
 * before going on. Enter pushes a backdrop and a picture pool, and each way out of it must pop
 * both.
 */
#include "core/locations/map_location.h"

#include <algorithm>
#include <string>

#include "core/app/frame_clock.h"
#include "core/app/hot_keys.h"
#include "core/app/input_state.h"
#include "core/app/main_loop.h"
#include "core/app/stopwatch.h"
#include "core/data/data_files.h"
#include "core/data/data_stream.h"
#include "core/data/scenario_paths.h"
#include "core/data/text_utils.h"
#include "core/rules/character.h"
#include "core/script/event.h"
#include "core/script/event_run_state.h"
#include "core/script/retire_list.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/graphics/pause_snapshot.h"
#include "presentation/graphics/picture_loading.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/scene.h"
#include "world/map.h"
#include "world/path_finder.h"

// The reads follow the stored order right after the common head; moving one would shift each field
// behind it. The layout flag read here is only the record's wish, and Enter later replaces it with
// what the layout's Show returns.
MapLocation::MapLocation(DataStream& stream) : Location(stream) {
  ReadAmbientSounds(stream, ambientSounds_);
  useGlobalHotKeys_ = static_cast<int16_t>(stream.ReadInt16());
  hotKeys_ = std::make_unique<HotKeyList>(stream);
  SetHasLayout(stream.ReadInt16() != 0);
  for (std::string& name : exitNames_) stream.ReadString(name);
  stream.ReadString(entryEventName_);
  stream.ReadString(extraName_);
  entryEvent_ = ReadInlineEvent(stream);
  SetLoaded(true);
}

MapLocation::~MapLocation() {
  if (gOpenMapLocation == this) gOpenMapLocation = nullptr;
  // Cleared only when it points to this location's own map, as another map may be current by now.
  // map_ is still alive here; it is freed after this body.
  if (map_ != nullptr && gCurrentMap == map_.get()) gCurrentMap = nullptr;
}

const std::string& MapLocation::GetExitName(int32_t edge) const {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string kNone;
  if (edge < 0 || edge >= kMapExitEdges) return kNone;
  return exitNames_[static_cast<size_t>(edge)];
}

MapLocation* gOpenMapLocation = nullptr;

namespace {

// The value of gMapExitEdge when the party did not walk in over an edge.
constexpr int32_t kNoEdge = 4;
constexpr int32_t kPortraitArea = 0;
constexpr int32_t kFirstButtonArea = 30;
constexpr int32_t kLastButtonArea = 39;

// An empty size gives 0, since std::clamp must not be called with an upper bound below the lower
// one.
int32_t Clamp(int32_t v, int32_t size) { return size <= 0 ? 0 : std::clamp(v, 0, size - 1); }

void SelectPool(PicturePool* pool, bool unlock) {
  SelectPicturePool(pool);
  if (unlock) UnlockPoolPictures();
}

}  // namespace

// Turns the edge the party left the old map by into a cell just inside the opposite edge of the
// new one, facing inward. On a 50 by 40 map, leaving by the top at x 60 gives y 38, x 48 and
// facing 1. The clamp at the end matters for tiny maps: with height 1, height - 2 is -1 and
// becomes 0.
Arrival ArrivalCell(int32_t edge, int32_t x, int32_t y, int32_t width, int32_t height) {
  Arrival a{x, y, 1};
  switch (edge) {
    case kExitTop:
      a.y = height - 2;
      if (x >= width) a.x = width - 2;
      a.facing = 1;
      break;
    case kExitBottom:
      a.y = 1;
      if (x >= width) a.x = width - 2;
      a.facing = 5;
      break;
    case kExitRight:
      a.x = 1;
      if (y >= height) a.y = height - 1;
      a.facing = 3;
      break;
    case kExitLeft:
      a.x = width - 2;
      if (y >= height) a.y = height - 2;
      a.facing = 7;
      break;
    default:
      // Without an edge the cell is kept as given, not clamped, with facing 1.
      return a;
  }
  a.x = Clamp(a.x, width);
  a.y = Clamp(a.y, height);
  return a;
}

// Ends an Enter on a map that is still loaded: the layers are shown again and the view centred,
// but nothing is read from the file and no entry event or plugin link runs. It closes the file and
// pops the backdrop and pool that Enter pushed.
int32_t MapLocation::ShowAgain(DataStream* file) {
  Scene* scene = GetMainScene();
  if (map_ != nullptr) map_->ShowLayers();
  if (HasLayout() && layout_ != nullptr) {
    SetHasLayout(layout_->Show());
    if (HasLayout()) layout_->ShowLayers();
  }
  if (scene != nullptr) {
    scene->ClearBackBuffer();
    scene->PopBackdrop();
  }
  if (map_ != nullptr) {
    map_->SnapPlayerSprite();
    map_->CenterViewOnPlayer();
  }
  PopPicturePool();
  SelectPicturePool(gGamePicturePool);
  CloseDataFile(file);
  return 0;
}

// Undoes Enter's pushes; used both at its normal end and when an event ended the game.
int32_t MapLocation::FinishLeftEntry(Scene* scene) {
  FreeScratchBuffer();
  PopPicturePool();
  SelectPicturePool(gGamePicturePool);
  if (scene != nullptr) scene->PopBackdrop();
  return 0;
}

int32_t MapLocation::Enter() {
  Stopwatch whole;
  Stopwatch stage;
  Scene* scene = GetMainScene();
  if (scene != nullptr) scene->PushBackdrop();
  PushPicturePool();
  // Pictures are unlocked only when the map is not active; one that is still shown goes on using
  // its own.
  SelectPool(gGroundPicturePool, !IsActive());
  SelectPool(gGamePicturePool, !IsActive());
  SwallowMouseButtons();
  int32_t result = 0;
  // Opened before the old place is left, so that a map that cannot be opened leaves the current
  // location as it was.
  DataStream* file = OpenDataFile(GetMapPath(GetName()));
  if (file == nullptr) {
    result = 1;
  } else {
    Location* current = GetCurrentLocation();
    if (current != nullptr && current != this) current->Leave();
    // The open map need not be the current location, so it is left on its own. If it was, the
    // Leave above has made it inactive and this one returns at once.
    if (gOpenMapLocation != nullptr && gOpenMapLocation != this) gOpenMapLocation->Leave();
    stage.Mark("  close old location");
    gOpenMapLocation = this;
    SetCurrentLocation(this);
    if (scene != nullptr) scene->HideAllLayers();
    if (Character* walker = GetPlayer()) walker->SetPath(nullptr);
    stage.Mark("  reset global vars");
    LoadLocationAmbientSounds(ambientSounds_);
    stage.Mark("  ambient sounds init");
    if (IsActive()) {
      // Back on the map it never left: the party stands where it stood, and
      // an edge it was leaving by is not left again on arrival.
      gMapExitEdge = kNoEdge;
      return ShowAgain(file);
    }

    // Kept in a local until loading is done; map_ and the active flag are set together further
    // down.
    auto map = std::make_unique<Map>(*file);
    map->BeginLoading();
    const int32_t read = map->Read(*file);
    CloseDataFile(file);
    // The old place is already left, so a failed read ends with no current location. This return
    // passes by FinishLeftEntry and has to undo the pushes itself.
    if (read != 0) {
      if (gCurrentMap == map.get()) gCurrentMap = nullptr;
      Retire(map.release());
      FreeScratchBuffer();
      PopPicturePool();
      if (scene != nullptr) scene->PopBackdrop();
      SetCurrentLocation(nullptr);
      return read;
    }
    stage.Mark("  map loading");
    for (int32_t edge = 0; edge < kMapExitEdges; ++edge) {
      map->edgeExits[static_cast<size_t>(edge)] = exitNames_[static_cast<size_t>(edge)];
    }

    Character* player = GetPlayer();
    int32_t x = 0;
    int32_t y = 0;
    // Still the cell from before this entry. With no exit edge it is kept, which is how
    // LocationReturn::Restore puts the player on a stored cell: it sets the cell, then enters.
    if (player != nullptr) player->GetTilePosition(x, y);
    Arrival arrival = ArrivalCell(gMapExitEdge, x, y, map->width, map->height);
    // A party that walked in over an edge takes the nearest free cell.
    if (gMapExitEdge != kNoEdge) map->FindNearestFreeCell(&arrival.x, &arrival.y, nullptr);
    gMapExitEdge = kNoEdge;
    map->AttachPlayer();
    SelectPicturePool(gGamePicturePool);
    // Purged before the preloads, so that it works on what earlier places left in the pool and not
    // on this map's pictures.
    PurgeCurrentPicturePool();
    map->PreloadStampPictures();
    map->PreloadCharacterPictures();
    map->PreloadItemPictures();
    ClearMainScene();
    if (player != nullptr) {
      player->SetTilePosition(arrival.x, arrival.y);
      player->SetFacing(arrival.facing, FacingTurn::kTurnSprite);
    }
    map->SnapPlayerSprite();
    stage.Mark("  player init");

    InterfaceLayout* layout = GetInterfaceLayout(kMapLocationLayout);
    const LayoutArea* view = layout != nullptr ? layout->GetArea(kViewArea) : nullptr;
    // With a layout the map is drawn in its view area; otherwise it takes the whole back buffer.
    if (HasLayout() && view != nullptr) {
      map->SetViewRect(view->GetRect());
      viewOriginX_ = view->GetRect().x;
      viewOriginY_ = view->GetRect().y;
    } else if (scene != nullptr && scene->GetBackBuffer() != nullptr) {
      map->SetViewRect(IntRect{0, 0, scene->GetBackBuffer()->width, scene->GetBackBuffer()->height});
    }
    stage.Mark("  map dimensions init");
    map->CenterViewOnPlayer();
    IdleMedia(10);
    stage.Mark("  map position init");
    map->DrawGround();
    IdleMedia(10);
    stage.Mark("  draw background");
    if (HasLayout()) {
      layout_ = layout;
      if (layout_ != nullptr) SetHasLayout(layout_->Show());
      IdleMedia(10);
    }
    stage.Mark("  init layout");
    map->EndLoading();
    map_ = std::move(map);
    // Set before the events: an event that enters this map again then takes the ShowAgain path
    // instead of loading it twice, and one that leaves it gets past Leave's first check.
    SetActive(true);
    // The place's events run in a row while the game they began in stands:
    // one that quit, or began, opened or ended a game, is the last, and the
    // rest of the entry (links, purge, frame) is that game's own to do.
    const GameWatch game;
    CallEventName(entryEventName_);
    if (!game.Ended()) RunEventCopy(entryEvent_.get());
    stage.Mark("  exectute map links");
    if (!game.Ended()) RunPluginLinks();
    stage.Mark("  exectute plugin links");
    if (game.Ended()) return FinishLeftEntry(scene);
    IdleMedia(10);
    SelectPicturePool(gGamePicturePool);
    PurgeCurrentPicturePool();
    stage.Mark("  memory cleaning");
  }
  // A map file that did not open also comes through here, with result 1.
  FinishLeftEntry(scene);
  stage.Mark("  last memory and state reset");
  CompactMemory();
  stage.Mark("  memory compaction");
  whole.Mark("  Global time of loading");
  RunFrame();
  IdleMedia(10);
  ResetFrameClock();
  return result;
}

void MapLocation::Leave() {
  // Makes a second Leave harmless; Enter counts on this when the current location is also the open
  // map.
  if (!IsActive()) return;
  viewOriginX_ = 0;
  viewOriginY_ = 0;
  if (HasLayout() && layout_ != nullptr) layout_->Hide();
  // An event on the map may be running: the map goes to the retire list and
  // is no longer the current one.
  if (Map* map = map_.release()) {
    if (gCurrentMap == map) gCurrentMap = nullptr;
    map->LeaveScene();
    Retire(map);
  }
  layout_ = nullptr;
  SetActive(false);
  // The push and pop keep the caller's pool selection while the marks of both pools are cleared.
  PushPicturePool();
  SelectPicturePool(gGroundPicturePool);
  ClearPictureUseMarks();
  SelectPicturePool(gGamePicturePool);
  ClearPictureUseMarks();
  PopPicturePool();
}

void MapLocation::Draw() {
  if (!IsActive()) return;
  if (map_ != nullptr) map_->Draw();
  // The sheet's texts follow the player every frame.
  if (HasLayout() && layout_ != nullptr) layout_->UpdateCharacterTexts();
}

// Offers a click to the portrait, then to the buttons; true means that it was used up. Areas 30 to
// 39 call MapButton1 to MapButton10, so area 34 calls MapButton5. layout_ must not be null. The
// click is cleared before the event runs, so that the event does not meet it again.
bool MapLocation::ClickLayout(int32_t x, int32_t y) {
  const LayoutArea* portrait = layout_->GetArea(kPortraitArea);
  if (portrait != nullptr && portrait->ContainsPoint(x, y)) {
    ClearClick();
    CallEventName("MapPortrait");
    // The portrait's event may have left the map, which sets layout_ to null; the button loop must
    // not run then.
    if (!IsActive() || layout_ == nullptr) return true;
  }
  for (int32_t area = kFirstButtonArea; area <= kLastButtonArea; ++area) {
    const LayoutArea* button = layout_->GetArea(area);
    if (button != nullptr && button->ContainsPoint(x, y)) {
      ClearClick();
      CallEventName("MapButton" + std::to_string(area - kFirstButtonArea + 1));
      return true;
    }
  }
  return false;
}

void MapLocation::Step() {
  if (!IsActive()) return;
  SetDialogOpenedFlag(false);
  int32_t x = 0;
  int32_t y = 0;
  int32_t buttons = 0;
  GetMouseAndButtons(x, y, buttons);
  // Kept only for comparison: if an event leaves the map and enters it again, the location is
  // active once more but holds another map.
  const Map* map = map_.get();
  // An event may leave the place: nothing more of it is touched then.
  const auto left = [&] { return !IsActive() || map_.get() != map || GetCurrentLocation() != this; };
  const bool onInterface = HasLayout() && layout_ != nullptr && InterfaceLayout::IsOnInterface(x, y);
  if (onInterface) {
    if (WasClicked() && !IsGamePaused()) {
      // A click counts only after an earlier step with the pointer on the interface and no click,
      // or with the game paused. One that arrives together with the pointer is ignored, and moving
      // off the interface disarms it again.
      if (interfaceClickArmed_ != 0 && (ClickLayout(x, y) || left())) return;
    } else {
      interfaceClickArmed_ = 1;
    }
  } else if (map_ != nullptr) {
    // The press is noted before the map's update can start a walk and move
    // the view: the click's hot spot is the one under the press.
    map_->TrackHotSpotPress(x, y, buttons);
    if (WasClicked() && map_->ClickHotSpots(x, y)) {
      if (left()) return;
      ClearClick();
    }
  }
  bool fired = hotKeys_ != nullptr && hotKeys_->Check(GameKeyInput());
  if (left()) return;
  // The global keys get their turn only when none of the map's own fired and the record allows
  // them.
  if (!fired && useGlobalHotKeys_ != 0) {
    if (HotKeyList* global = GetGlobalHotKeyList()) global->Check(GameKeyInput());
    if (left()) return;
  }
  // Over the interface the input is taken away before the map's update, so that a click on a
  // button does not also act on the map beneath.
  if (onInterface) {
    ClearClick();
    SwallowMouseButtons();
  } else {
    interfaceClickArmed_ = 0;
  }
  // The map's own frame: player control, characters, fights and exits. What
  // follows touches only the frame's input, so it runs even when the map left.
  if (map_ != nullptr) map_->Update();
  // Puts back the position and buttons read at the start of the step, which were hidden from the
  // map's update.
  if (onInterface) {
    SwallowMouseButtons();
    SetLeftButton(x, y, buttons);
  }
  SetDialogOpenedFlag(false);
  ClearClick();
  ClearDoubleClick();
}
