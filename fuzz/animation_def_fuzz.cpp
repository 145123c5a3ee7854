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
#include "fuzz/fuzz_archive.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/picture_pool.h"
#include "world/image_slot.h"

namespace {

PixelBuffer* LoadFromData(const std::string& name, int* status) { return LoadDataPicture(name, status); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  SetScenarioArchive(std::make_unique<DataArchive>(fuzzarchive::MemoryStream(
      fuzzarchive::ArchiveOf({{"pictures", "f.zan", std::string(reinterpret_cast<const char*>(data), size)}}))));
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
