#pragma once
// Shared set-up of the world tests: an in-memory scenario archive of
// pictures, animation definitions and events, the game's picture pool over
// the data layer's picture loader, and everything put back after each test.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/fixtures/world_builder.h"

class Map;

namespace kqtest {

// A map made in memory (it becomes gCurrentMap) of width x height walkable
// cells of 32 pixels with a solid margin of 16, and three empty levels
// (below, main, above) for the sprites tests add.
std::unique_ptr<Map> OpenFieldMap(int32_t width, int32_t height);

// A one-colour picture file of the size, as the archive stores it.
MemberSpec PictureFile(const std::string& name, int32_t width, int32_t height);

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Mounts an archive of the "pictures" folder's members, the events and any
  // further folders.
  static void Mount(const std::vector<MemberSpec>& pictures, const std::vector<NamedEvent>& events = {},
                    std::vector<FolderSpec> more = {});
  // How many pictures the game pool holds.
  static size_t PooledPictures();
};

}  // namespace kqtest
