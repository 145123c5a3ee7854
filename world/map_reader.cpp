// Map::Read: the map file in its stages, with a frame between stages so that
// the window stays alive. Every count and size is checked against the bytes
// left and the map's limits before anything is allocated for it, and the
// stream's sticky error is tested after each section and record: a damaged
// or truncated file gives kMapDamaged and the caller deletes the map. The two
// legal ends stay: after the local events, or where the item count would be.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/main_loop.h"
#include "core/app/stopwatch.h"
#include "core/data/data_stream.h"
#include "core/data/scenario_paths.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/progress_dialog.h"
#include "presentation/graphics/picture_loading.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/pixel_buffer.h"
#include "world/explored_area.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_file.h"
#include "world/map_item.h"
#include "world/map_sprite.h"

namespace {

MapLoadingFrame gLoadingFrame = nullptr;

int32_t RunLoadingFrame() { return gLoadingFrame != nullptr ? gLoadingFrame() : RunFrame(); }

constexpr std::string_view kLocalMarker = "Local:";

// The smallest stored size of each record, by which a count is checked
// against the bytes left.
constexpr uint32_t kMinNameBytes = 1;
constexpr uint32_t kMinLevelBytes = 6 + 2 + 1 + 2;
constexpr uint32_t kMinSpriteBytes = 2 + 2 + 2 + 1;
constexpr uint32_t kMinCharacterBytes = 2 + 2 + 2 + 1 + 1;
constexpr uint32_t kMinLocalEventBytes = 1 + 2 + 2 + 2;
constexpr uint32_t kMinItemBytes = 2 + 2 + 2 + 1 + 1 + 2;

int16_t ReadI16(DataStream& stream) { return static_cast<int16_t>(stream.ReadInt16()); }

// Nothing failed and no string ran past the end of the data.
bool Intact(DataStream& stream) { return stream.GetError() == 0 && stream.GetPosition() <= stream.GetLength(); }

uint32_t BytesLeft(DataStream& stream) {
  if (!Intact(stream)) return 0;
  return stream.GetLength() - stream.GetPosition();
}

// A count of 0 or more whose records the bytes left can hold; -1 otherwise.
int32_t ReadCount(DataStream& stream, uint32_t minRecordBytes) {
  const int16_t count = ReadI16(stream);
  if (!Intact(stream) || count < 0) return -1;
  if (static_cast<uint64_t>(count) * minRecordBytes > BytesLeft(stream)) return -1;
  return count;
}

bool InSideRange(int32_t v) { return v >= 1 && v <= kMapMaxSide; }

int64_t ActionCount(const Event& event) {
  return static_cast<int64_t>(event.MainActions().size() + event.BranchActions().size());
}

bool HoldsPixels(const PixelBuffer* picture) {
  return picture != nullptr && (picture->state & (kPixelBufferValid | kPixelBufferAllocated)) ==
                                   (kPixelBufferValid | kPixelBufferAllocated);
}

}  // namespace

void SetMapLoadingFrame(MapLoadingFrame frame) { gLoadingFrame = frame; }

void CharacterPlacement::Read(DataStream& stream, uint8_t placementKind) {
  x = ReadI16(stream);
  y = ReadI16(stream);
  facing = ReadI16(stream);
  stream.ReadString(definitionName);
  stream.ReadString(secondName);
  kind = placementKind;
}

void CharacterPlacement::Reset() {
  definitionName.clear();
  secondName.clear();
}

void ItemPlacement::Read(DataStream& stream) {
  x = ReadI16(stream);
  y = ReadI16(stream);
  facing = ReadI16(stream);
  stream.ReadString(itemName);
  stream.ReadString(secondName);
  id = ReadI16(stream);
}

void ItemPlacement::Reset() {
  itemName.clear();
  secondName.clear();
}

// The reader's state between its stages.
class MapReader {
 public:
  MapReader(Map& map, DataStream& stream) : map_(map), stream_(stream) {}
  int32_t Run();

 private:
  // One step of the progress bar; non-zero stops reading.
  int32_t Step() { return progress_ != nullptr ? progress_->AdvanceStep() : 0; }
  // Ends a stage: its progress step, the mark, a frame. A non-zero result
  // stops reading.
  int32_t EndStage(std::string_view label, bool step = true, bool frame = true) {
    if (step) {
      if (const int32_t r = Step()) return r;
    }
    watch_.Mark(label);
    return frame ? RunLoadingFrame() : 0;
  }
  // False for a damaged section; *stop gets a progress step's stop value.
  bool ReadGroundPictures(int32_t* stop);
  bool ReadStamps();
  bool ReadGrid();
  bool ReadCells();
  bool ReadLevel(uint32_t h, bool lowerMark, int16_t* mark);
  bool ReadLevels(int32_t* stop);
  bool ReadCharacters();
  bool ReadLocalEvents();
  bool ReadGround();
  bool ReadItems();
  void ResolveLocalEvents();
  LayerRef AddLayer(LayerMode mode);
  // Counts actions toward the map's cap; false once it is passed.
  bool TakeActions(int64_t count) {
    actions_ += count;
    return actions_ <= kMapMaxEventActions;
  }

  Map& map_;
  DataStream& stream_;
  Stopwatch watch_;
  std::vector<PixelBuffer*> groundPictures_;
  std::unique_ptr<ProgressDialog> progress_;
  // The cells that name local events, kept until the local events are read.
  struct LocalCell {
    MapCell* cell;
    int32_t name;  // into localNames_
  };
  std::vector<LocalCell> localCells_;
  std::vector<std::string> localNames_;
  int64_t actions_ = 0;
};

LayerRef MapReader::AddLayer(LayerMode mode) {
  return gSceneInstance != nullptr ? gSceneInstance->AddLayer(mode) : LayerRef{};
}

bool MapReader::ReadGroundPictures(int32_t* stop) {
  gPictureLoadFlags &= ~kPictureLoadScanTransparency;
  SelectPicturePool(gGroundPicturePool);
  const int32_t count = ReadCount(stream_, kMinNameBytes);
  if (count < 0) return false;
  std::vector<std::string> paths(static_cast<size_t>(count));
  std::string name;
  for (std::string& path : paths) {
    stream_.ReadString(name);
    if (!name.empty()) {
      path = GetPicturePath(name);
      FindCachedPicture(path);
    }
  }
  if (!Intact(stream_)) return false;
  if (count > 0) {
    if (progress_ != nullptr) progress_->BeginPhase("Loading ground", 4);
    PurgeCurrentPicturePool();
    const int32_t interval = count / 4;
    groundPictures_.reserve(paths.size());
    for (int32_t i = 0; i < count; ++i) {
      const std::string& path = paths[static_cast<size_t>(i)];
      groundPictures_.push_back(path.empty() ? nullptr : GetCachedPicture(path));
      IdleMedia();
      if (interval != 0 && i % interval == 0) {
        if ((*stop = Step()) != 0) return true;
      }
    }
  } else if ((*stop = Step()) != 0) {
    return true;
  }
  if (progress_ != nullptr) progress_->BeginPhase("Loading data", 12);
  SelectPicturePool(gGamePicturePool);
  gPictureLoadFlags |= kPictureLoadScanTransparency;
  return true;
}

bool MapReader::ReadStamps() {
  const int32_t count = ReadCount(stream_, kMinNameBytes);
  if (count < 0) return false;
  map_.stampCount = count;
  std::string name;
  for (int32_t i = 0; i < count; ++i) {
    stream_.ReadString(name);
    auto slot = std::make_unique<ImageSlot>();
    slot->SetPathDeferred(GetPicturePath(name));
    map_.stamps.push_back(std::move(slot));
  }
  return Intact(stream_);
}

bool MapReader::ReadGrid() {
  map_.width = ReadI16(stream_);
  map_.height = ReadI16(stream_);
  map_.cellWidth = ReadI16(stream_);
  map_.cellHeight = ReadI16(stream_);
  if (!Intact(stream_)) return false;
  if (!InSideRange(map_.width) || !InSideRange(map_.height) || !InSideRange(map_.cellWidth) ||
      !InSideRange(map_.cellHeight) || int64_t{map_.width} * map_.height > kMapMaxCells) {
    return false;
  }
  map_.cells.resize(static_cast<size_t>(map_.width));
  return true;
}

bool MapReader::ReadCells() {
  int32_t run = 0;
  const MapCell* head = nullptr;
  // The head's name when it names a local event: the run's copies name it too.
  int32_t headLocal = -1;
  std::string name;
  for (int32_t x = 0; x < map_.width; ++x) {
    if (x % 4 == 0) IdleMedia();
    std::vector<MapCell>& column = map_.cells[static_cast<size_t>(x)];
    column.resize(static_cast<size_t>(map_.height));
    for (int32_t y = 0; y < map_.height; ++y) {
      MapCell& cell = column[static_cast<size_t>(y)];
      if (run == 0) {
        cell.walkable = ReadI16(stream_) != 0 ? 1 : 0;
        stream_.ReadString(name);
        run = ReadI16(stream_);
        if (!Intact(stream_)) return false;
        headLocal = -1;
        if (name.find(kLocalMarker) != std::string::npos) {
          // The name after its first six characters (those of the marker
          // when the name starts with it) is looked up once the local events
          // are read.
          localNames_.push_back(name.size() > 6 ? name.substr(6) : std::string());
          headLocal = static_cast<int32_t>(localNames_.size() - 1);
          localCells_.push_back({&cell, headLocal});
        } else if (!name.empty()) {
          if (std::unique_ptr<Event> event = LoadEventByName(name)) {
            // The run's cells share this one event, so it counts once.
            if (!TakeActions(ActionCount(*event))) return false;
            event->SetName("");
            cell.event = event.get();
            cell.eventKind = CellEventKind::kOwn;
            map_.events.push_back(std::move(event));
          }
        }
        head = &cell;
        continue;
      }
      cell.walkable = head->walkable;
      if (headLocal >= 0) {
        localCells_.push_back({&cell, headLocal});
      } else if (head->event != nullptr) {
        // Each cell of the run has the head's event as its own; no copy is
        // made, as an event runs on a copy of its own and never changes.
        cell.event = head->event;
        cell.eventKind = CellEventKind::kOwn;
      }
      --run;
    }
  }
  return true;
}

bool MapReader::ReadLevel(uint32_t h, bool lowerMark, int16_t* mark) {
  map_.levelLayers[h] = AddLayer(kLayerWorldSorted);
  stream_.Skip(6);
  const int16_t value = ReadI16(stream_);
  if (lowerMark) *mark = value;
  std::string levelName;
  stream_.ReadString(levelName);
  const int32_t count = ReadCount(stream_, kMinSpriteBytes);
  if (count < 0) return false;
  SpriteList& list = map_.levelSprites[h];
  list.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    if (i % 4 == 0) IdleMedia();
    auto* sprite = new MapSprite(stream_);
    list.push_back(sprite);
    if (!Intact(stream_)) return false;
  }
  return true;
}

bool MapReader::ReadLevels(int32_t* stop) {
  const int16_t n = ReadI16(stream_);
  if (!Intact(stream_) || n < 1 || n > kMapMaxLevels) return false;
  if (static_cast<uint64_t>(n) * kMinLevelBytes > BytesLeft(stream_)) return false;
  // levelCount is set once the empty levels have their indices: until then
  // the destructor has no event sprites to take out of them.
  const uint32_t levels = static_cast<uint32_t>(n) + 2;
  map_.levelLayers.resize(levels);
  map_.levelSprites.resize(levels);
  map_.groundLayer = AddLayer(kLayerWorld);
  uint32_t h = 0;
  int32_t fileLevels = 0;
  int16_t mark = 0;
  while (mark == 0 && static_cast<int32_t>(h) < n - 1) {
    if (!ReadLevel(h++, true, &mark)) return false;
    ++fileLevels;
  }
  if ((*stop = Step()) != 0) return true;
  map_.belowLevel = h;
  map_.levelLayers[h++] = AddLayer(kLayerWorldSorted);
  map_.mainLevel = h;
  if (!ReadLevel(h++, false, nullptr)) return false;
  ++fileLevels;
  if ((*stop = Step()) != 0) return true;
  map_.aboveLevel = h;
  map_.levelLayers[h++] = AddLayer(kLayerWorldSorted);
  map_.levelCount = levels;
  while (fileLevels < n) {
    if (!ReadLevel(h++, false, nullptr)) return false;
    ++fileLevels;
  }
  if ((*stop = Step()) != 0) return true;
  map_.topLayer = AddLayer(kLayerWorldSorted);
  return true;
}

bool MapReader::ReadCharacters() {
  const int32_t count = ReadCount(stream_, kMinCharacterBytes);
  if (count < 0) return false;
  CharacterPlacement record;
  for (int32_t i = 0; i < count; ++i) {
    record.Read(stream_, 0);
    if (!Intact(stream_)) return false;
    map_.PlaceCharacter(FindNpcDefinitionByName(record.definitionName), record.x - 1, record.y - 1, 0, record.facing);
  }
  record.Reset();
  return true;
}

bool MapReader::ReadLocalEvents() {
  const int32_t count = ReadCount(stream_, kMinLocalEventBytes);
  if (count < 0) return false;
  map_.events.reserve(map_.events.size() + static_cast<size_t>(count));
  std::string name;
  for (int32_t i = 0; i < count; ++i) {
    stream_.ReadString(name);
    auto event = std::make_unique<Event>();
    event->Read(stream_);
    if (!Intact(stream_) || !TakeActions(ActionCount(*event))) return false;
    event->SetName(name);
    map_.events.push_back(std::move(event));
  }
  return true;
}

bool MapReader::ReadGround() {
  if (stream_.AtEnd()) {
    map_.groundColumns = map_.width;
    map_.groundRows = map_.height;
    map_.groundTileWidth = map_.cellWidth;
    map_.groundTileHeight = map_.cellHeight;
    return true;
  }
  map_.groundColumns = ReadI16(stream_);
  map_.groundRows = ReadI16(stream_);
  map_.groundTileWidth = ReadI16(stream_);
  map_.groundTileHeight = ReadI16(stream_);
  if (!Intact(stream_)) return false;
  if (!InSideRange(map_.groundColumns) || !InSideRange(map_.groundRows) || !InSideRange(map_.groundTileWidth) ||
      !InSideRange(map_.groundTileHeight) || int64_t{map_.groundColumns} * map_.groundRows > kMapMaxCells) {
    return false;
  }
  map_.groundGrid.assign(static_cast<size_t>(map_.groundRows),
                         std::vector<PixelBuffer*>(static_cast<size_t>(map_.groundColumns), nullptr));
  int32_t run = 0;
  int16_t picture = 0;
  for (int32_t x = 0; x < map_.groundColumns; ++x) {
    for (int32_t y = 0; y < map_.groundRows; ++y) {
      if (run == 0) {
        picture = ReadI16(stream_);
        run = ReadI16(stream_);
        if (!Intact(stream_)) return false;
      } else {
        --run;
      }
      PixelBuffer* tile = nullptr;
      if (picture >= 1 && static_cast<size_t>(picture) <= groundPictures_.size()) {
        tile = groundPictures_[static_cast<size_t>(picture - 1)];
      }
      map_.groundGrid[static_cast<size_t>(y)][static_cast<size_t>(x)] = HoldsPixels(tile) ? tile : nullptr;
    }
  }
  return true;
}

bool MapReader::ReadItems() {
  if (stream_.AtEnd()) return true;
  const int32_t count = ReadCount(stream_, kMinItemBytes);
  if (count < 0) return false;
  ItemPlacement record;
  for (int32_t i = 0; i < count; ++i) {
    record.Read(stream_);
    if (!Intact(stream_)) return false;
    map_.PlaceItem(FindItemByName(record.itemName), record.x - 1, record.y - 1, record.facing, record.id,
                   ItemLevel::kOwnChoice);
  }
  record.Reset();
  return true;
}

void MapReader::ResolveLocalEvents() {
  // Each distinct name is looked up once: the first event of that name.
  std::vector<Event*> found(localNames_.size(), nullptr);
  for (size_t i = 0; i < localNames_.size(); ++i) {
    for (const auto& event : map_.events) {
      if (event->GetName() == localNames_[i]) {
        found[i] = event.get();
        break;
      }
    }
  }
  for (const LocalCell& local : localCells_) local.cell->event = found[static_cast<size_t>(local.name)];
  localCells_.clear();
  localNames_.clear();
}

int32_t MapReader::Run() {
  map_.releasePlayerOnCameraArrival = 0;
  map_.lastUpdateTime = 0;
  map_.headerValue = ReadI16(stream_);
  if (!Intact(stream_)) return kMapDamaged;
  // Item and spell images are made again on first use, into the pools of
  // this map.
  for (Item* item : gItemList) item->SetProjectileImage(nullptr);
  for (Spell* spell : gSpellList) spell->SetImage(nullptr);
  if (Character* player = GetPlayer()) {
    for (const auto& item : player->GetInventory()) item->SetProjectileImage(nullptr);
  }
  progress_ = std::make_unique<ProgressDialog>();
  progress_->Redraw();
  if (const int32_t r = RunLoadingFrame()) return r;

  int32_t stop = 0;
  if (!ReadGroundPictures(&stop)) return kMapDamaged;
  if (stop != 0) return stop;
  if (const int32_t r = EndStage("     Read and load ground pictures", false)) return r;
  if (!ReadStamps()) return kMapDamaged;
  if (const int32_t r = EndStage("     Read and load stamp pictures")) return r;
  if (!ReadGrid()) return kMapDamaged;
  EndStage("     Alloc ground data", false, false);
  if (!ReadCells()) return kMapDamaged;
  if (const int32_t r = EndStage("     Read ground data")) return r;
  if (!ReadLevels(&stop)) return kMapDamaged;
  if (stop != 0) return stop;
  if (const int32_t r = EndStage("     Read object data", false)) return r;
  for (SpriteList& level : map_.levelSprites) map_.BindLayerSprites(level);
  if (const int32_t r = EndStage("     Set stamp picture")) return r;
  if (!ReadCharacters()) return kMapDamaged;
  if (const int32_t r = EndStage("     Read characters")) return r;
  if (!ReadLocalEvents()) return kMapDamaged;
  if (const int32_t r = EndStage("     Read local events")) return r;
  if (!ReadGround()) return kMapDamaged;
  if (const int32_t r = EndStage("     Read ground", true, false)) return r;
  SelectPicturePool(gGamePicturePool);
  if (const int32_t r = EndStage("     Read FOW")) return r;
  if (!ReadItems()) return kMapDamaged;
  if (const int32_t r = EndStage("     Read items")) return r;
  ResolveLocalEvents();
  if (const int32_t r = EndStage("     Resolve local events")) return r;
  progress_->Close();
  progress_.reset();
  if (const int32_t r = RunLoadingFrame()) return r;
  map_.solidMargin = map_.cellWidth / 2;
  // Made only for a map that loaded whole: a refused one leaves no explored
  // area behind for a saved game to keep.
  GetExploredArea(map_.GetName(), map_.width, map_.height);
  map_.MarkLoaded();
  SetEncounterInProgress(false);
  return 0;
}

void Map::PreloadStampPictures() {
  ProgressDialog progress;
  progress.Redraw();
  progress.BeginPhase("Loading stamps", 4);
  const int32_t interval = stampCount / 4;
  for (size_t i = 0; i < stamps.size(); ++i) {
    stamps[i]->Load();
    IdleMedia();
    if (interval != 0 && static_cast<int32_t>(i) % interval == 0 && progress.AdvanceStep() != 0) return;
  }
}

void Map::PreloadItemPictures() {
  ProgressDialog progress;
  progress.Redraw();
  progress.BeginPhase("Loading items", static_cast<int32_t>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    const MapItem* item = items[i];
    if (item->sprite != nullptr && item->sprite->GetImageSlot() != nullptr) item->sprite->GetImageSlot()->Load();
    if (progress.AdvanceStep() != 0) return;
    IdleMedia();
  }
}

int32_t Map::Read(DataStream& stream) {
  MapReader reader(*this, stream);
  const int32_t result = reader.Run();
  // Pictures load into the game's pool whatever stage reading stopped at.
  SelectPicturePool(gGamePicturePool);
  gPictureLoadFlags |= kPictureLoadScanTransparency;
  return result;
}
