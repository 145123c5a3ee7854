#pragma once
// The map of the current map location: a grid of cells with a walkability
// byte and an optional event each, a grid of ground pictures, the stamps,
// several levels of placed sprites, the sprites that events, effects and
// projectiles add, the map's events, and the state of the camera and of the
// view. Exactly one map exists while a map location is current: gCurrentMap.
//
// Levels, in index order: the file's lower levels, belowLevel (empty; event
// sprites placed below), mainLevel (one level of the file, drawn with the
// characters, effects and mainEventSprites), aboveLevel (empty; event
// sprites placed above), then the file's upper levels. The ground layer lies
// under them all and the top layer over them all.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/scenario_record.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/int_rect.h"
#include "presentation/graphics/scene.h"

class DataStream;
class Event;
class ImageSlot;
class Item;
class MapItem;
class NpcDefinition;
class MapSprite;
class PixelBuffer;

// Whether a cell's event is the cell's own or one it shares by name.
enum class CellEventKind : uint8_t {
  // A local event, which every cell naming it shares: collected once a step
  // however many of its cells the step passes, and kept while a cell holds it.
  kSharedByName,
  // The cell's own event. The cells of one run of the map file hold the one
  // event of the run's head (an event runs on a copy and never changes), yet
  // each stands for a copy of its own: collected, replaced and let go cell by
  // cell.
  kOwn,
};

struct MapCell {
  // 0: the cell cannot be entered; any other value: it can.
  uint8_t walkable = 0;
  CellEventKind eventKind = CellEventKind::kSharedByName;
  // Owned by the map's events; cells may share it (see eventKind).
  Event* event = nullptr;
};

// The event of a cell the player passed during the current step, with the
// cell (0-based) it is run for.
struct SteppedEvent {
  Event* event = nullptr;
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const SteppedEvent&) const = default;
};

using SpriteList = std::vector<MapSprite*>;

class Character;
class Spell;

// Whether FindCharacterAtPoint looks for the given side or for any other.
enum class SideMatch : uint8_t { kOtherSide, kSameSide };
// Whose morale ShiftMoraleInRange moves: the reference's allies, or those of
// the opposite sign of side.
enum class MoraleGroup : uint8_t { kEnemies, kAllies };
// What an encounter turn that finds the player down does about the game: it
// ends it, or it leaves that to the frame's own turn, which follows at once
// (a death inside a walk over the characters must not end the game under
// the walk).
enum class PlayerDownEnd : uint8_t { kEndGame, kLeaveToFrame };
enum class CorpsePicture : uint8_t;
// What SetAllCharactersFrozen does to the frozen bit.
enum class FreezeChange : uint8_t { kThaw, kFreeze };

// Whether FindCharacterAhead takes anyone or only those of another side.
enum class AheadTarget : uint8_t { kAnyone, kEnemies };
// Whether an item's sprite goes to the level its definition chooses or, for
// the money a fight leaves, always below the characters.
enum class ItemLevel : uint8_t { kOwnChoice, kForceBelow };

// What a projectile does when it touches a character: kind 1 damages (a
// weapon's projectile), kind 2 gives the spell's effect; the shooter's side
// is spared. hold: ticks an effect stays after its motion.
struct ProjectileHit {
  int16_t kind = 0;
  Character* shooter = nullptr;
  Spell* spell = nullptr;
  int16_t damage = 0;
  int16_t damageKind = 0;
  int16_t hold = 0;
};

class Map : public ScenarioRecord, public Retirable {
 public:
  // An empty map named after the stream's file; it becomes gCurrentMap.
  explicit Map(DataStream& stream);
  // Frees everything the map owns, whatever stage its reading reached.
  ~Map() override;
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;

  // Reads the rest of the open map file (the map was made on the same
  // stream): 0 when the map is complete, kMapDamaged for a damaged or
  // truncated file, else the stop value a frame returned. On anything but 0
  // the caller deletes the map.
  int32_t Read(DataStream& stream);
  void MarkLoaded() { SetLoaded(true); }
  // Loads what the reader left deferred in the stamps.
  void PreloadStampPictures();
  // Loads the pictures of the items' sprites named while the map loaded.
  void PreloadItemPictures();

  void BeginLoading() { loading = 1; }
  void EndLoading() { loading = 0; }
  bool IsLoading() const { return loading != 0; }

  // The layer of the main level (corpse pictures are drawn into it).
  LayerRef* GetMainLayerRef();
  // Shows every layer of the map again.
  void ShowLayers();
  // Takes the map off the scene when its place is left: the player's sprite
  // and every layer of the map go, so that nothing drawn still points at the
  // pictures the next place purges while the map waits to be deleted (an
  // event of it may still be running). Its sprites then draw nowhere.
  void LeaveScene();
  // Binds the sprites of one level to their stamps and starts the animated ones.
  void BindLayerSprites(SpriteList& list);

  // Cells; coordinates outside the map answer false or change nothing.
  bool IsCellWalkable(int32_t x, int32_t y) const;
  void SetCellWalkable(int32_t x, int32_t y, uint8_t value);
  // Replaces the cell's event (null clears it). The map takes the new event
  // into its keeping as the cell's own; the replaced one leaves the stepped
  // events (for this cell only when it was the cell's own) and is retired
  // unless another cell still holds it.
  void SetCellEvent(int32_t x, int32_t y, std::unique_ptr<Event> event);
  // No solid sprite other than the mover covers the cell's probe point, the
  // centre of cell (x - 1, y - 1).
  bool IsCellFree(int32_t x, int32_t y, const MapSprite* mover) const;
  bool CanEnterCell(int32_t x, int32_t y, const MapSprite* mover) const;
  const MapCell* CellAt(int32_t x, int32_t y) const;

  // Notes the map point under the pointer (window pixels) when the left
  // button goes down there, and forgets it once the button is up with no
  // click to use it.
  void TrackHotSpotPress(int32_t x, int32_t y, int32_t buttons);
  // Runs the event of the first hot spot under the click: the point where
  // its press went down, else the pointer (window pixels); true when one ran
  // (the map may be gone then).
  bool ClickHotSpots(int32_t x, int32_t y);
  // Map pixels of a window point, by the view and the present scroll.
  std::array<int64_t, 2> MapPointOf(int32_t x, int32_t y) const;
  // Starts a projectile from one cell toward another (the start half a cell
  // above the start cell), flying range cells whatever the target's distance.
  void LaunchProjectile(ImageSlot* picture, int32_t cx0, int32_t cy0, int32_t cx1, int32_t cy1, int32_t speed,
                        int32_t range, const ProjectileHit& hit);
  // The same between map pixels.
  void LaunchProjectileAt(ImageSlot* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t speed,
                          int32_t range, const ProjectileHit& hit);
  // Plays a picture or animation once at a point.
  void PlayEffect(ImageSlot* picture, int32_t x, int32_t y, int16_t value);

  // Sprites added at run time.
  void AddSprite(const std::string& pictureName, int32_t x, int32_t y, const std::string& spriteName,
                 int32_t choice, const std::string& clickEvent);
  // Every named sprite loses its image slot; the next sweep drops it.
  void RemoveNamedSprites();
  // The sprites of that name (case counts) lose their image slots.
  void RemoveSpriteNamed(const std::string& spriteName);
  void RemoveFromHotSpots(MapSprite* sprite);
  // Nothing for a sprite without a collision radius.
  void RemoveFromSolidList(MapSprite* sprite);
  // Takes dead sprites (without image slot) off the display and out of a
  // list, deleting them when the list owns them; returns how many went.
  int32_t SweepSpriteList(SpriteList& list, bool owned);
  void SweepDeadSprites();
  // Keeps a sprite whose owner let it go (a corpse's, its image slot already
  // dropped) until the next sweep has taken it out of every list and frees it.
  void AdoptDeadSprite(MapSprite* sprite);

  // Drawing into the scene's layers; nothing while loading.
  void Draw();
  int32_t DrawSpriteList(const SpriteList& list);
  // Tiles (x0..x1, y0..y1) of the ground grid get the picture; tiles outside
  // the grid are ignored.
  void SetGroundRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PixelBuffer* picture);
  void DrawGround();

  // Camera.
  // One camera step: 1/speed of the way to the target, clamped to the map.
  void ScrollCamera();
  void GetCameraPosition(int32_t* x, int32_t* y);
  void SetViewRect(const IntRect& rect);
  void SetCameraTarget(MapSprite* target, int32_t speed, uint8_t usesBasePosition);
  void FollowPlayer(int32_t speed);
  MapSprite* GetCameraTarget() const { return cameraTarget; }
  bool IsCameraAway() const;
  void SetReleasePlayerOnCameraArrival(uint8_t release) { releasePlayerOnCameraArrival = release; }
  void GetViewOrigin(int32_t* x, int32_t* y) const;

  // Searches of the map (map_search.cpp).
  // Replaces the cell by the nearest free cell (on the map, walkable, no
  // solid sprite but the mover covering it) in ring order: true when one was
  // found. The rings never examine column 0 or row 0; when no ring holds a
  // free cell, the cell is the last one examined, which is not free.
  bool FindNearestFreeCell(int32_t* x, int32_t* y, const MapSprite* mover) const;

  // ---- Searches of items and characters (map_search.cpp) ----
  // Point searches take view pixels (the scene's scroll is taken off the
  // sprites' drawn positions): with a half size of 0 or less the point must
  // lie in the shown picture, edges included; above 0 the square of that
  // half size around it must overlap the picture (touching does not count).
  // The first match in list order; items opened are passed over.
  MapItem* FindItemNear(int32_t x, int32_t y, int32_t halfSize) const;
  Character* FindCharacterNear(int32_t x, int32_t y, int32_t halfSize) const;
  // The nearest item not opened, or other character, within the distance
  // limit in cells (the first of equally near ones); null for a searcher
  // without sprite.
  MapItem* FindNearestItem(const Character& searcher, int32_t limit) const;
  Character* FindNearestCharacter(const Character& searcher, int32_t limit) const;
  // The first character standing on the cell.
  Character* FindCharacterAtCell(int32_t x, int32_t y) const;
  // The character that a probe one reach (a cell plus the searcher's radius)
  // ahead of the searcher in direction (dx, dy) touches: the map's
  // characters, then the player; of several, the one touched least deeply.
  Character* FindCharacterAhead(const Character& searcher, int32_t dx, int32_t dy, AheadTarget target) const;
  // ---- end of the searches ----

  // ---- Characters placed on the map (map_placing.cpp) ----
  // Places a character made from the definition on (x, y), or for kinds 2
  // to 6 on a free walkable cell drawn from the whole map (2) or the band of
  // three rows or columns along its top (3), bottom (4), left (5) or right
  // (6) edge; its cell cannot be entered while it stands there. Null, and
  // nothing placed, for a null definition, a cell off the map or a region
  // without a free walkable cell.
  Character* PlaceCharacter(const NpcDefinition* definition, int32_t x, int32_t y, int32_t kind, int32_t facing);
  // ---- end of the characters placed ----

  // ---- Items on the map (map_placing.cpp) ----
  // Places a copy of the definition at (x, y) or, when that cell is not
  // walkable, on a walkable cell drawn from the nearest square ring around
  // it; its sprite joins the level of its layer choice (0 below the
  // characters, 1 among them, 2 above them, any other value none). Nothing
  // for a null definition or a facing not above 0. Returns the placed item.
  MapItem* PlaceItem(const Item* definition, int32_t x, int32_t y, int32_t facing, int32_t id, ItemLevel level);
  // Places the money item holding the amount on cell (x - 1, y - 1), below
  // the characters; nothing for an amount of 0 or less.
  MapItem* DropGold(int32_t amount, int32_t x, int32_t y);
  // The items lying on the map, in order; the map owns them.
  std::vector<MapItem*> items;
  // ---- end of the items ----

  // ---- The frame's play ----
  // The frame's play (map_update.cpp, encounter.cpp, player_control.cpp,
  // map_pick_up.cpp). Every step that can run an event, an attack or a
  // sprite frame is followed by the stop check (MapGoesOn): once the place
  // has gone nothing of the map is touched.
  void Update();
  void UpdateCharacterBehaviour();
  void RunCombatTurns(uint32_t now);
  void TickCharacterSprites();
  void TickEffects();
  void TickAnimatedSprites();
  void UpdateDistancesToPlayer();
  void CheckEncounterStart();
  // One encounter turn; the death of a non-player character calls it too,
  // leaving the end of the game to the frame.
  void UpdateEncounter(PlayerDownEnd whenDown = PlayerDownEnd::kEndGame);
  void EndEncounter();
  // The player is down or no character of the map stands.
  bool IsFightOver() const;
  // One step of the player toward a facing (1 to 8).
  void StepPlayer(int32_t facing);
  // Keyboard control; false when no direction key is down.
  bool HandlePlayerKeys();
  // Mouse control; true while the left button is held.
  bool HandlePlayerMouse();
  void FollowPlayerPath();
  // Takes or opens an item lying on the map; null does nothing.
  void PickUpItem(MapItem* item);
  // A text rising 100 pixels at 2 a frame in the top layer, in a scene font.
  void ShowRisingText(int32_t x, int32_t y, std::string_view text, int32_t fontIndex);
  // The item under the mouse pointer in this frame.
  MapItem* hoveredItem = nullptr;
  // ---- end of the play ----

  std::array<std::string, 4> edgeExits;
  LayerRef groundLayer;
  LayerRef topLayer;
  int32_t headerValue = 0;
  int32_t stampCount = 0;
  std::vector<std::unique_ptr<ImageSlot>> stamps;
  int32_t scrollX = 0;
  int32_t scrollY = 0;
  int32_t lastScrollX = 32767;
  int32_t lastScrollY = 32767;
  int32_t viewOriginX = 0;
  int32_t viewOriginY = 0;
  int32_t width = 0;
  int32_t height = 0;
  IntRect viewRect;
  int32_t cellWidth = 0;
  int32_t cellHeight = 0;
  int32_t groundColumns = 0;
  int32_t groundRows = 0;
  int32_t groundTileWidth = 0;
  int32_t groundTileHeight = 0;
  int32_t solidMargin = 0;
  // cells[x][y]. Once the map is searched, walkability changes go through
  // SetCellWalkable, which the path finder's copy of the walkable cells follows.
  std::vector<std::vector<MapCell>> cells;
  uint32_t levelCount = 0;
  uint32_t belowLevel = 0;
  uint32_t mainLevel = 0;
  uint32_t aboveLevel = 0;
  std::vector<LayerRef> levelLayers;
  // Owned: the level lists and eventSprites and effectSprites.
  std::vector<SpriteList> levelSprites;
  SpriteList eventSprites;
  SpriteList effectSprites;
  // Not owned.
  SpriteList characterSprites;
  SpriteList animatedSprites;
  SpriteList mainEventSprites;
  SpriteList solidSprites;
  SpriteList hotSpots;
  // Map pixels of the press that the next click ends: a press may start a
  // walk that the camera follows, so the release's window point would name
  // another place of the map.
  std::optional<std::array<int64_t, 2>> hotSpotPress;
  // Owned: sprites let go by their owners, freed by the next sweep.
  SpriteList deadSprites;
  std::vector<std::unique_ptr<Event>> events;
  std::vector<SteppedEvent> steppedEvents;
  // groundGrid[row][column]; the pictures belong to the ground pool. Empty
  // when the file has no ground section.
  std::vector<std::vector<PixelBuffer*>> groundGrid;
  uint32_t lastEncounterTurnTime = 0;
  uint32_t lastUpdateTime = 0;
  MapSprite* cameraTarget = nullptr;
  int32_t cameraSpeed = 1;
  uint8_t cameraUsesBasePosition = 1;
  uint8_t releasePlayerOnCameraArrival = 0;
  uint8_t steppedEventsRan = 0;
  // Counts the player's steps begun (Map::StepPlayer): a step as fast as a
  // cell a frame begins and ends within one update, and still runs the event
  // of the cell it ends on.
  uint32_t playerStepsBegun = 0;
  uint8_t loading = 0;

  // ---- Characters on the map (map_characters.cpp) ----
  // The first living candidate of the side (kSameSide) or of any other side
  // (kOtherSide) whose collision circle, widened by the margin, touches the
  // pixel point; the map's characters in order, then the player.
  Character* FindCharacterAtPoint(int32_t px, int32_t py, int32_t margin, int32_t side, SideMatch match) const;
  // Moves the player and every character to the cell under its sprite when
  // that cell is on the map and walkable; occupied cells hold 0.
  void SyncCharacterCells();
  void SetAllCharactersFrozen(FreezeChange change);
  // Adds the amount to the morale of the reference's allies (its very side,
  // not 0) or enemies (exactly one of the two sides negative, not 0) within
  // its engage range.
  void ShiftMoraleInRange(int32_t amount, Character* reference, MoraleGroup group);
  // Every character becomes a corpse, with a fading picture (Kill) or none
  // (Remove).
  void KillAllCharacters();
  void RemoveAllCharacters();
  // The first character whose definition name, lower-cased in place, equals
  // the name becomes a corpse.
  void KillCharacterNamed(const std::string& name);
  void RemoveCharacterNamed(const std::string& name);
  // The characters whose stamina is at most 0.
  int32_t CountDeadCharacters() const;
  // Moves a character of the living list to the dead one (the map keeps
  // owning it); nothing for a character that is not in the living list.
  void MoveCharacterToDead(Character* character);
  // Gives the player a fresh sprite on this map, on the pixel centre of its
  // cell; nothing without a player.
  void AttachPlayer();
  // The player's sprite onto the pixel centre of the player's cell.
  void SnapPlayerSprite();
  // Places the view around the player's cell and jumps the camera onto it.
  void CenterViewOnPlayer();
  // Loads the pictures of the player's and the characters' sprites.
  void PreloadCharacterPictures();

  // The characters of the current encounter (not owned).
  std::vector<Character*> encounter;
  // The living non-player characters, and those that died on this map; the
  // map owns both lists' characters and deletes them with itself. The player
  // is never among them. Code that may run events while walking a list walks
  // a copy.
  std::vector<Character*> characters;
  std::vector<Character*> deadCharacters;
  // The character under the mouse pointer in this frame.
  Character* hoveredCharacter = nullptr;
  // ---- end of the characters ----

 private:
  // Set once LeaveScene took the map off the scene.
  bool leftScene_ = false;
  void RemoveLayers();
  // Whether the levels have their indices (the empty levels below and above
  // take event sprites only then).
  bool HasEmptyLevels() const {
    return levelCount != 0 && belowLevel < levelSprites.size() && aboveLevel < levelSprites.size();
  }
  // The placement list of an event sprite's layer choice.
  SpriteList* PlacementList(int32_t choice);
  bool CellHoldsEvent(const Event* event) const;
  // The target's position (none without a target or player); a missing
  // target becomes the player's sprite.
  bool CameraTargetPosition(int32_t* x, int32_t* y);
  void TakeOffMap(MapSprite* sprite);
  // The cell of an item placed at (x, y): that one when walkable, else one
  // drawn from the first square ring around it holding walkable cells;
  // false when the rings cover the map without finding any.
  bool FindItemCell(int32_t* x, int32_t* y) const;
  // A free walkable cell of a placement kind's region for the mover: up to
  // a thousand draws, then one draw among all of them, row by row; false
  // when there is none. Kinds without a region keep the cell.
  bool FindRegionCell(int32_t kind, const MapSprite* mover, int32_t* x, int32_t* y) const;
  // The living characters' health bars in the current layer and the ring
  // under the hovered character.
  void DrawCharacterMarks(Scene& scene);
  void CorpseAll(CorpsePicture picture);
  void CorpseNamed(const std::string& name, CorpsePicture picture);
};

// Adds the time since the current map's last update to every character's
// lastActionTime, after the game was held for a while.
void ShiftCharacterTimers();

// The player's sprite, or null while no player is on the map.
MapSprite* PlayerSprite();

// The map being shown, or null.
extern Map* gCurrentMap;
// The edge through which the party is leaving or has left a map: 0 top,
// 1 bottom, 2 right, 3 left, 4 none.
extern int32_t gMapExitEdge;
