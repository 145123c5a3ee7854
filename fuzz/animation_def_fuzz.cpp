// Reads untrusted bytes as the animation definition "Pictures/F.zan" of a
// small scenario archive, through an image slot filled at once and one filled
// deferred and then loaded, as the map and its sprites would.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/picture_pool.h"
#include "world/image_slot.h"

namespace {

void PutU16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

void PutU32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

// A packed archive of one folder "pictures" holding the member "f.zan".
std::string ArchiveAround(const uint8_t* data, size_t size) {
  std::string out;
  PutU16(out, 2);
  for (const char* name : {"pictures", "f.zan"}) {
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
  PicturePool* pool = CreatePicturePool(kPicturePoolKindGame);
  SelectPicturePool(pool);
  {
    ImageSlot now("Pictures/F.zan");
    ImageSlot deferred;
    deferred.SetPathDeferred("Pictures/F.zan");
    deferred.Load();
    deferred.Load();
    for (ImageSlot* slot : {&now, &deferred}) {
      const AnimationDef* def = slot->GetAnimation();
      if (def == nullptr) continue;
      for (const Animation& animation : def->animations) {
        for (const AnimationFrame& frame : animation.frames) {
          def->GetPicture(frame.picture - 1);
          def->GetEvent(frame.eventIndex);
        }
      }
    }
  }
  DeletePicturePool(pool);
  SetPictureLoader(nullptr);
  RemoveScenarioArchive();
  DrainRetired();
  return 0;
}
