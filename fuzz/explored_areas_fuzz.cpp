// Reads the input as the explored areas of a saved game. A chunk that reads
// must write back into one that reads to the same areas and the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "core/data/data_stream.h"
#include "world/explored_area.h"

namespace {

std::string WrittenAreas() {
  DataStream out;
  MovableBlock block(16);
  out.AttachBlock(block, BlockOwnership::kTake);
  WriteExploredAreas(out);
  const uint32_t length = out.GetPosition();
  out.SetPosition(0);
  std::string bytes(length, '\0');
  out.ReadBytes(std::span(reinterpret_cast<uint8_t*>(bytes.data()), length));
  return bytes;
}

bool ReadAreas(const uint8_t* data, size_t size) {
  MovableBlock block(size);
  if (size > 0) std::memcpy(block.Lock(), data, size);
  block.Unlock();
  DataStream stream;
  stream.AttachBlock(block, BlockOwnership::kTake);
  return ReadExploredAreas(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 22)) return 0;
  ClearExploredAreas();
  if (ReadAreas(data, size)) {
    // Reveal in every area, so that the masks read are walked.
    for (auto& [name, area] : gExploredAreas) {
      area->Reveal(area->GetMask().GetWidth() / 2, area->GetMask().GetHeight() / 2, area->GetMask().GetWidth(),
                   area->GetMask().GetHeight());
    }
    const std::string first = WrittenAreas();
    ClearExploredAreas();
    if (!ReadAreas(reinterpret_cast<const uint8_t*>(first.data()), first.size())) std::abort();
    if (WrittenAreas() != first) std::abort();
  }
  ClearExploredAreas();
  return 0;
}
