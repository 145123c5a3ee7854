// The archive of the walkers' pictures, apart from the rules fixture: the
// world builder's record tables share names with the record builder's.
#include <string>
#include <vector>

#include "tests/fixtures/scenario_builder.h"
#include "tests/fixtures/world_builder.h"

namespace kqtest {

namespace {

std::string Walk(int16_t mode) {
  return BuildAnimationDefBytes(AnimationDefSpec("walk", {"man.bmp"}, {PlainAnimation("walk", mode, 0, 1)}));
}

}  // namespace

std::string WalkerArchiveBytes() {
  const std::vector<FolderSpec> folders = {
      {"pictures",
       {{"man.bmp", BuildBitmapPicture(16, 16, 10, 20, 30)}, {"walk8.zan", Walk(0)}, {"walk4.zan", Walk(3)}}}};
  return BuildArchive(folders).bytes;
}

}  // namespace kqtest
