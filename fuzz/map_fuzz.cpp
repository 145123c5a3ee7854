// Reads untrusted bytes as the map file "Maps/F.zma" of a small scenario
// archive, as entering a map location does, attaches a player to a map that
// read, then deletes the map.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "fuzz/fuzz_archive.h"
#include "core/rules/character.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/picture_pool.h"
#include "world/map.h"
#include "world/map_file.h"
#include "world/map_sprite.h"

namespace {

PixelBuffer* LoadFromData(const std::string& name, int* status) { return LoadDataPicture(name, status); }

int32_t NoStop() { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  SetScenarioArchive(std::make_unique<DataArchive>(fuzzarchive::MemoryStream(
      fuzzarchive::ArchiveOf({{"maps", "f.zma", std::string(reinterpret_cast<const char*>(data), size)}}))));
  SetPictureLoader(&LoadFromData);
  gGamePicturePool = CreatePicturePool(kPicturePoolKindGame);
  gGroundPicturePool = CreatePicturePool(kPicturePoolKindGame);
  SelectPicturePool(gGamePicturePool);
  SetMapLoadingFrame(NoStop);
  if (DataStream* file = OpenDataFile("Maps/F.zma")) {
    auto map = std::make_unique<Map>(*file);
    map->BeginLoading();
    const int32_t result = map->Read(*file);
    CloseDataFile(file);
    if (result == 0) {
      // A player whose cell lies far outside the map is attached too.
      CreatePlayer();
      gPlayer->SetTilePosition(static_cast<int32_t>(size * 7919 % 70000) - 1000, static_cast<int32_t>(size % 300));
      map->AttachPlayer();
      map->PreloadCharacterPictures();
      map->EndLoading();
      map->CenterViewOnPlayer();
      map->SyncCharacterCells();
    }
    map.reset();
    if (gPlayer != nullptr) delete std::exchange(gPlayer->sprite, nullptr);
    DeletePlayer();
  }
  DrainRetired();
  SetMapLoadingFrame(nullptr);
  DeletePicturePool(gGroundPicturePool);
  DeletePicturePool(gGamePicturePool);
  gGamePicturePool = gGroundPicturePool = nullptr;
  SetPictureLoader(nullptr);
  RemoveScenarioArchive();
  return 0;
}
