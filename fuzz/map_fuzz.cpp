// Reads untrusted bytes as the map file "Maps/F.zma" of a small scenario
// archive, as entering a map location does, then deletes the map.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/picture_pool.h"
#include "world/map.h"
#include "world/map_file.h"

namespace {

void PutU16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

void PutU32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

// A packed archive of one folder "maps" holding the member "f.zma".
std::string ArchiveAround(const uint8_t* data, size_t size) {
  std::string out;
  PutU16(out, 2);
  for (const char* name : {"maps", "f.zma"}) {
    const size_t length = std::strlen(name);
    out.push_back(static_cast<char>(length));
    for (size_t j = 0; j < length; ++j) out.push_back(static_cast<char>(name[j] - static_cast<char>(j + 1)));
  }
  while (out.size() % 4 != 0) out.push_back('\0');
  PutU16(out, 1);
  PutU16(out, 0);
  PutU16(out, 1);
  PutU16(out, 1);
  const size_t offsetAt = out.size();
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(size));
  while (out.size() % 4 != 0) out.push_back('\0');
  const uint32_t units = static_cast<uint32_t>(out.size() / 4);
  for (int i = 0; i < 4; ++i) out[offsetAt + static_cast<size_t>(i)] = static_cast<char>(units >> (24 - 8 * i));
  out.append(reinterpret_cast<const char*>(data), size);
  return out;
}

PixelBuffer* LoadFromData(const std::string& name, int* status) { return LoadDataPicture(name, status); }

int32_t NoStop() { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  const std::string archive = ArchiveAround(data, size);
  auto stream = std::make_unique<DataStream>();
  MovableBlock block(archive.size());
  std::memcpy(block.Lock(), archive.data(), archive.size());
  block.Unlock();
  stream->AttachBlock(block, BlockOwnership::kTake);
  SetScenarioArchive(std::make_unique<DataArchive>(std::move(stream)));
  SetPictureLoader(&LoadFromData);
  gGamePicturePool = CreatePicturePool(kPicturePoolKindGame);
  gGroundPicturePool = CreatePicturePool(kPicturePoolKindGame);
  SelectPicturePool(gGamePicturePool);
  SetMapLoadingFrame(NoStop);
  if (DataStream* file = OpenDataFile("Maps/F.zma")) {
    auto map = std::make_unique<Map>(*file);
    map->BeginLoading();
    map->Read(*file);
    CloseDataFile(file);
    map.reset();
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
