// Reads untrusted bytes as the map file "Maps/F.zma" of a small scenario
// archive, as entering a map location does, attaches a player to a map that
// read, then deletes the map.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "fuzz/fuzz_archive.h"
#include "fuzz/fuzz_host.h"
#include "core/rules/character.h"
#include "core/script/retire_list.h"
#include "tests/fixtures/map_world_scope.h"
#include "world/map_sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  // A damaged map's dialogs find no picture, and their alert is answered.
  fuzzhost::ForgetAsked();
  kqtest::MapWorldScope world(std::make_unique<DataArchive>(fuzzarchive::MemoryStream(
      fuzzarchive::ArchiveOf({{"maps", "f.zma", std::string(reinterpret_cast<const char*>(data), size)}}))));
  if (std::unique_ptr<Map> map = kqtest::ReadMapFile("Maps/F.zma")) {
    // A player whose cell lies far outside the map is attached too.
    CreatePlayer();
    gPlayer->SetTilePosition(static_cast<int32_t>(size * 7919 % 70000) - 1000, static_cast<int32_t>(size % 300));
    map->AttachPlayer();
    map->PreloadCharacterPictures();
    map->EndLoading();
    map->CenterViewOnPlayer();
    map->SyncCharacterCells();
    map.reset();
    if (gPlayer != nullptr) delete std::exchange(gPlayer->sprite, nullptr);
    DeletePlayer();
  }
  DrainRetired();
  return 0;
}
