// Mounts a packed data archive from the input and opens every member, walks
// every folder and looks up pictures, as the game's readers would.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/data/data_archive.h"
#include "core/data/data_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 24)) return 0;
  auto stream = std::make_unique<DataStream>();
  MovableBlock block(size);
  if (size > 0) std::memcpy(block.Lock(), data, size);
  block.Unlock();
  stream->AttachBlock(block, BlockOwnership::kTake);
  SetScenarioArchive(std::make_unique<DataArchive>(std::move(stream)));

  // The paths are gathered before anything is opened, so the folder list is not being iterated
  // while members are opened and closed.
  std::vector<std::string> paths;
  for (const ArchiveFolder& folder : GetScenarioArchive()->GetFolders()) {
    // Joined without a separator, so the folder's name has to bring its own.
    for (const auto& [name, member] : folder.members) paths.push_back(folder.name + name);
  }
  uint8_t buffer[64];
  for (const std::string& path : paths) {
    if (DataStream* s = OpenDataFile(path)) {
      while (s->GetError() == 0 && !s->AtEnd()) s->ReadBytes(buffer);
      // Back to the start, so the same bytes are also parsed as a counted string and then a line,
      // whatever ended the raw reads.
      s->SetPosition(0);
      std::string text;
      s->ReadString(text);
      s->ReadLine(text);
      CloseDataFile(s);
    }
    // Tried for every path, including those that did not open.
    GetScenarioArchive()->FindPicture(path);
  }
  for (const ArchiveFolder& folder : GetScenarioArchive()->GetFolders()) {
    // The root's empty name is replaced by "x", so the walk is also asked for a folder name the
    // archive may not hold.
    ForEachDataFile(folder.name.empty() ? std::string("x") : folder.name, [](DataStream& s) { s.ReadInt32(); });
  }
  RemoveScenarioArchive();
  return 0;
}
