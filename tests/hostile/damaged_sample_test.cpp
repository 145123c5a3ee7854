// Damaged copies of the sample scenario: each record kind, the events, the
// options, the archive, the map, the animation, the pictures and the sounds
// cut short or with counts and indices far out of range, and names that climb
// out of the data folder. Start-up either refuses with its message or the game
// runs on through a new game and the change to the map; nothing crashes or
// hangs, nothing outside the scenario's folders is read, and nothing is
// written outside the preference and save folders.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/sample_records.h"
#include "tests/fixtures/sample_scenario.h"
#include "tests/fixtures/sample_world.h"
#include "tests/fixtures/world_builder.h"
#include "tests/hostile/hostile_run.h"

namespace {

using hostile::SampleCopy;
using kqtest::MemberSpec;

enum class Outcome {
  kRuns,           // start-up succeeds and the run goes on
  kStartRefused,   // start-up stops with the row's message and exit code 1
};
// Where the party is once the change to the map has run.
enum class MapEntry { kAny, kEntered, kRefused };

struct Row {
  Row(std::string rowName, std::function<void(SampleCopy&)> change, Outcome expected = Outcome::kRuns,
      std::string text = "", MapEntry entry = MapEntry::kAny)
      : name(std::move(rowName)), damage(std::move(change)), outcome(expected), message(std::move(text)), map(entry) {}
  std::string name;
  std::function<void(SampleCopy&)> damage;
  Outcome outcome;
  std::string message;  // the one message box of a refusal
  MapEntry map;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const std::string kCannotLoad = "Cannot load the game.\n";

// Applies the damage to every member of the folder.
std::function<void(SampleCopy&)> EveryMember(const std::string& folder, std::function<void(std::string&)> damage) {
  return [folder, damage](SampleCopy& copy) {
    bool found = false;
    for (kqtest::FolderSpec& f : copy.folders) {
      if (f.name != folder) continue;
      for (MemberSpec& m : f.members) {
        // The run's own events stay whole, so that the run still moves on.
        if (m.name.rfind("hostile", 0) == 0) continue;
        damage(m.bytes);
        found = true;
      }
    }
    ASSERT_TRUE(found) << "no members in " << folder;
  };
}

std::function<void(SampleCopy&)> OneMember(const std::string& folder, const std::string& name,
                                           std::function<void(std::string&)> damage) {
  return [folder, name, damage](SampleCopy& copy) {
    MemberSpec* member = hostile::FindMember(copy, folder, name);
    ASSERT_NE(member, nullptr) << folder << "/" << name;
    damage(member->bytes);
  };
}

std::function<void(SampleCopy&)> LooseFile(const std::string& path, std::function<void(std::string&)> damage) {
  return [path, damage](SampleCopy& copy) {
    MemberSpec* file = hostile::FindLooseFile(copy, path);
    ASSERT_NE(file, nullptr) << path;
    damage(file->bytes);
  };
}

// The sample's map rebuilt from its description after a change to it.
std::function<void(SampleCopy&)> Map(std::function<void(kqtest::MapSpec&)> change) {
  return [change](SampleCopy& copy) {
    MemberSpec* member = hostile::FindMember(copy, "maps", "forest.zma");
    ASSERT_NE(member, nullptr);
    kqtest::MapSpec map = kqtest::SampleForestMap();
    change(map);
    member->bytes = kqtest::BuildMapBytes(map);
  };
}

std::function<void(SampleCopy&)> Options(std::function<void(kqtest::ConfigSpec&)> change) {
  return [change](SampleCopy& copy) {
    MemberSpec* member = hostile::FindMember(copy, "", "config");
    ASSERT_NE(member, nullptr);
    kqtest::ConfigSpec config = kqtest::SampleConfig();
    change(config);
    member->bytes = kqtest::BuildConfigBytes(config);
  };
}

// A WAV of 56 bytes: its format, then an info list whose one text claims
// 1.6 GB, which a demuxer without an allocation cap allocates and zeroes.
std::string WavOf56Bytes() {
  std::string b;
  auto u16 = [&b](uint32_t v) {
    for (int i = 0; i < 2; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  b += "RIFF";
  u32(48);
  b += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(8000);
  u32(16000);
  u16(2);
  u16(16);
  b += "LIST";
  u32(0x60000010u);
  b += "INFOINAM";
  u32(0x60000000u);
  return b;
}

// The four damages every file gets.
struct ByteDamage {
  const char* name;
  std::function<void(std::string&)> apply;
};
std::vector<ByteDamage> ByteDamages() {
  return {
      {"cut_in_half", [](std::string& b) { hostile::CutTo(b, b.size() / 2); }},
      {"cut_to_three_bytes", [](std::string& b) { hostile::CutTo(b, 3); }},
      {"counts_large", [](std::string& b) { hostile::FillFrom(b, 2, '\x7F'); }},
      {"counts_negative", [](std::string& b) { hostile::FillFrom(b, 2, '\xFF'); }},
  };
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  // Records read leniently: what a short record lacks stays 0 or empty.
  const std::pair<const char*, const char*> records[] = {
      {"spells", "players/spells"},    {"races", "players/races"}, {"classes", "players/classes"},
      {"skill_tables", "players/skill tables"}, {"items", "items"}, {"locations", "locations/defs"},
      {"npcs", "npcs"},                {"events", "events/defs"},
  };
  for (const auto& [kind, folder] : records) {
    // Damaged locations or events may leave the title or the new game
    // unreachable; any other kind leaves the map reachable. Characters whose
    // every value is huge (speed, reach, damage) come at the party at once
    // and may end the game before the map is looked at.
    const std::string k(kind);
    for (const ByteDamage& d : ByteDamages()) {
      const bool mayEnd = k == "locations" || k == "events" || (k == "npcs" && std::string(d.name) == "counts_large");
      rows.push_back({k + "_" + d.name, EveryMember(folder, d.apply), Outcome::kRuns, "",
                      mayEnd ? MapEntry::kAny : MapEntry::kEntered});
    }
  }
  // The options: a short or unreadable "Config" stops start-up.
  rows.push_back({"config_cut_in_half", OneMember("", "config", ByteDamages()[0].apply), Outcome::kStartRefused, kCannotLoad});
  rows.push_back({"config_cut_to_three_bytes", OneMember("", "config", ByteDamages()[1].apply), Outcome::kStartRefused,
                  kCannotLoad});
  rows.push_back({"config_counts_large", OneMember("", "config", ByteDamages()[2].apply), Outcome::kStartRefused,
                  kCannotLoad});
  rows.push_back({"config_counts_negative", OneMember("", "config", ByteDamages()[3].apply), Outcome::kStartRefused,
                  kCannotLoad});
  rows.push_back({"config_names_climb", Options([](kqtest::ConfigSpec& c) {
                    c.defaultPlayerPicture = "../../outside";
                    for (auto& layout : c.layouts) {
                      if (!layout.picture.empty()) layout.picture = "../../../outside";
                    }
                  })});
  // The map: short files, counts past the data, cells, sprites, characters and
  // items out of the grid, indices of stamps and ground pictures past their lists.
  // A damaged map file is refused as a whole, without a message; the game goes on.
  for (const ByteDamage& d : ByteDamages()) {
    rows.push_back({"map_" + std::string(d.name), OneMember("maps", "forest.zma", d.apply), Outcome::kRuns, "",
                    MapEntry::kRefused});
  }
  rows.push_back({"map_stamp_indices_out_of_range", Map([](kqtest::MapSpec& m) {
                    m.levels[0].sprites.push_back({10, 10, 99, ""});
                    m.levels[0].sprites.push_back({10, 10, -1, ""});
                    m.levels[0].sprites.push_back({-32000, 32000, 0, ""});
                  }),
                  Outcome::kRuns, "", MapEntry::kEntered});
  rows.push_back({"map_ground_indices_out_of_range", Map([](kqtest::MapSpec& m) {
                    m.ground[0].picture = 50;
                    m.ground[1].picture = -3;
                    m.ground[2].repeat = 30000;
                  }),
                  Outcome::kRuns, "", MapEntry::kEntered});
  rows.push_back({"map_characters_and_items_off_the_grid", Map([](kqtest::MapSpec& m) {
                    m.characters.push_back({-5, 9999, 1, "Guard", ""});
                    m.characters.push_back({32000, -32000, 9, "Nobody", ""});
                    m.items.push_back({9999, -1, 1, "Sword", "", 0});
                    m.items.push_back({3, 3, 1, "Nothing", "", 0});
                  }),
                  Outcome::kRuns, "", MapEntry::kEntered});
  rows.push_back({"map_cell_runs_past_the_grid", Map([](kqtest::MapSpec& m) { m.cells[0].repeat = 32000; }),
                  Outcome::kRuns, "", MapEntry::kRefused});
  rows.push_back({"map_counts_past_the_data", Map([](kqtest::MapSpec& m) {
                    m.levelCount = 32767;
                    m.characterCount = 32767;
                  }),
                  Outcome::kRuns, "", MapEntry::kRefused});
  rows.push_back({"map_section_counts_negative", Map([](kqtest::MapSpec& m) {
                    m.stampCount = -1;
                    m.groundCount = -7;
                    m.localEventCount = -2;
                    m.itemCount = -32768;
                  }),
                  Outcome::kRuns, "", MapEntry::kRefused});
  rows.push_back({"map_cells_of_no_size", Map([](kqtest::MapSpec& m) {
                    m.cellWidth = 0;
                    m.cellHeight = 0;
                    m.tileWidth = 0;
                  }),
                  Outcome::kRuns, "", MapEntry::kRefused});
  rows.push_back({"map_grid_of_no_size", Map([](kqtest::MapSpec& m) {
                    m.width = 0;
                    m.height = -1;
                    m.groundColumns = 0;
                  }),
                  Outcome::kRuns, "", MapEntry::kRefused});
  rows.push_back({"map_grid_at_its_largest", Map([](kqtest::MapSpec& m) {
                    m.width = 32767;
                    m.height = 32767;
                    m.groundColumns = 32767;
                    m.groundRows = 32767;
                  }),
                  Outcome::kRuns, "", MapEntry::kRefused});
  // The torch's animation and the pictures the title, the map and the hero show.
  for (const ByteDamage& d : ByteDamages()) {
    rows.push_back({"animation_" + std::string(d.name), OneMember("pictures", "torch.zan", d.apply), Outcome::kRuns, "",
                    MapEntry::kEntered});
  }
  rows.push_back({"animation_indices_out_of_range", [](SampleCopy& copy) {
                    MemberSpec* member = hostile::FindMember(copy, "pictures", "torch.zan");
                    ASSERT_NE(member, nullptr);
                    kqtest::AnimationSpec wild;
                    wild.name = "wild";
                    wild.frames = {kqtest::FrameSpec(99, 0), kqtest::FrameSpec(-1, 2), kqtest::FrameSpec(0, 2, "", 0, 0)};
                    kqtest::AnimationDefSpec def("torch", {"flame1.bmp", "../../outside.bmp"}, {wild}, 1, 6, 20, 6, 0);
                    def.pictureCount = 32767;
                    member->bytes = kqtest::BuildAnimationDefBytes(def);
                  },
                  Outcome::kRuns, "", MapEntry::kEntered});
  const std::pair<const char*, const char*> pictures[] = {
      {"title_picture", "locations/location pics/title.bmp"},
      {"stamp_picture", "pictures/tree.png"},
      {"ground_picture", "pictures/grass.bmp"},
      {"hero_picture", "pictures/hero.bmp"},
  };
  for (const auto& [kind, path] : pictures) {
    const std::string p(path);
    const std::string folder = p.substr(0, p.rfind('/'));
    const std::string member = p.substr(p.rfind('/') + 1);
    rows.push_back({std::string(kind) + "_cut_in_half", OneMember(folder, member, ByteDamages()[0].apply), Outcome::kRuns,
                    "", MapEntry::kEntered});
    // Width, height and everything after them at their largest.
    rows.push_back({std::string(kind) + "_sizes_large",
                    OneMember(folder, member, [](std::string& b) { hostile::FillFrom(b, 18, '\x7F'); }), Outcome::kRuns, "",
                    MapEntry::kEntered});
  }
  // The music played at start-up and a cue, loose beside the archive.
  for (const char* sound : {"Data/Music/theme.aiff", "Data/Sounds/kq_take_gold.aiff", "Data/Sounds/kq_journal_log.aiff"}) {
    std::string base(sound);
    base = base.substr(base.rfind('/') + 1);
    base = base.substr(0, base.find('.'));
    const std::pair<const char*, std::function<void(std::string&)>> damages[] = {
        {"_cut_in_half", ByteDamages()[0].apply},
        {"_counts_large", [](std::string& b) { hostile::FillFrom(b, 12, '\x7F'); }},
        {"_counts_negative", [](std::string& b) { hostile::FillFrom(b, 12, '\xFF'); }},
    };
    for (const auto& [what, damage] : damages) {
      rows.push_back({"sound_" + base + what, LooseFile(sound, damage), Outcome::kRuns, "", MapEntry::kEntered});
    }
  }
  // Files whose size or header claims far more than they hold: a 56-byte WAV
  // whose info chunk declares 1.6 GB, played as the music and as a movie, and
  // files of 2 GiB that are one hole.
  rows.push_back({"music_wav_of_56_bytes", LooseFile("Data/Music/theme.aiff", [](std::string& b) { b = WavOf56Bytes(); }),
                  Outcome::kRuns, "", MapEntry::kEntered});
  rows.push_back({"movie_wav_of_56_bytes", [](SampleCopy& copy) {
                    MemberSpec* movie = hostile::FindLooseFile(copy, "Data/Movies/gate.mov");
                    ASSERT_NE(movie, nullptr);
                    movie->bytes = WavOf56Bytes();
                    hostile::AddToClimb(copy, {kqtest::ActionSpec{"", "D", {"", "A gate.", "On", "", "", "", "", "",
                                                                            "gate.mov**1", "1"}}});
                  },
                  Outcome::kRuns, "", MapEntry::kEntered});
  // Just under 2 GiB, the most a block of memory may hold.
  constexpr uint64_t kTwoGiB = (uint64_t{2} << 30) - 4096;
  // The options' text ends at its first zero byte: the hole after it is never read.
  rows.push_back({"startup_options_sparse_2_gib", [](SampleCopy& copy) { copy.sparseFiles.push_back({"kq.cfg", kTwoGiB}); },
                  Outcome::kRuns, "", MapEntry::kEntered});
  rows.push_back({"folder_tree_record_sparse_2_gib", [](SampleCopy& copy) {
                    copy.asFolderTree = true;
                    copy.sparseFiles.push_back({"Data/npcs/huge", kTwoGiB});
                  },
                  Outcome::kRuns, "", MapEntry::kEntered});
  rows.push_back({"folder_tree_picture_sparse_2_gib", [](SampleCopy& copy) {
                    copy.asFolderTree = true;
                    copy.sparseFiles.push_back({"Data/pictures/hero.bmp", kTwoGiB});
                  },
                  Outcome::kRuns, "", MapEntry::kEntered});
  // Links in a folder tree: one that leads nowhere is passed over (sorted
  // first, it would end the walk of the places, and the map would be
  // missing); ones that lead outside are refused as ".." names are; ones that
  // stay inside work.
  rows.push_back({"folder_tree_dangling_link_first", [](SampleCopy& copy) {
                    copy.asFolderTree = true;
                    copy.links.push_back({"Data/locations/defs/0_dangling", "nowhere"});
                  },
                  Outcome::kRuns, "", MapEntry::kEntered});
  rows.push_back({"folder_tree_options_link_outside", [](SampleCopy& copy) {
                    copy.asFolderTree = true;
                    MemberSpec* config = hostile::FindMember(copy, "", "config");
                    ASSERT_NE(config, nullptr);
                    copy.looseFiles.push_back({"outside_config", config->bytes});
                    copy.links.push_back({"Data/Config", "../outside_config"});
                  },
                  Outcome::kStartRefused, kCannotLoad});
  rows.push_back({"folder_tree_records_link_outside", [](SampleCopy& copy) {
                    copy.asFolderTree = true;
                    for (const kqtest::FolderSpec& f : copy.folders) {
                      if (f.name != "npcs") continue;
                      for (const MemberSpec& m : f.members) copy.looseFiles.push_back({"outside_npcs/" + m.name, m.bytes});
                    }
                    copy.links.push_back({"Data/npcs/more", "../../outside_npcs"});
                  },
                  Outcome::kRuns, "", MapEntry::kEntered});
  rows.push_back({"folder_tree_links_inside", [](SampleCopy& copy) {
                    copy.asFolderTree = true;
                    bool moved = false;
                    for (kqtest::FolderSpec& f : copy.folders) {
                      if (f.name != "locations/defs") continue;
                      f.name = "moved/defs";
                      moved = true;
                    }
                    ASSERT_TRUE(moved);
                    copy.links.push_back({"Data/locations/defs", "../moved/defs"});
                  },
                  Outcome::kRuns, "", MapEntry::kEntered});
  rows.push_back({"plugin_archive_link_outside", [](SampleCopy& copy) {
                    const std::string archive = "Plugins/" + kqtest::SamplePlugin().name + "/Data001.dat";
                    MemberSpec* plugin = hostile::FindLooseFile(copy, archive);
                    ASSERT_NE(plugin, nullptr);
                    copy.looseFiles.push_back({"outside_plugin.dat", plugin->bytes});
                    copy.links.push_back({archive, "../../outside_plugin.dat"});
                  },
                  Outcome::kRuns, "", MapEntry::kEntered});
  // The same climbing names from a scenario in a folder tree, where they would
  // reach the disk.
  rows.push_back({"folder_tree_names_climb", [](SampleCopy& copy) { copy.asFolderTree = true; }, Outcome::kRuns, "",
                  MapEntry::kEntered});
  rows.push_back({"undamaged", [](SampleCopy&) {}, Outcome::kRuns, "", MapEntry::kEntered});
  return rows;
}

class DamagedSample : public testing::TestWithParam<Row> {};

TEST_P(DamagedSample, RefusesCleanlyAndWritesNothingOutside) {
  const Row& row = GetParam();
  SampleCopy copy = hostile::MakeSampleCopy();
  row.damage(copy);
  if (HasFatalFailure()) return;
  const hostile::RunResult run = hostile::PlayDamagedSample(copy);
  std::string asked;
  for (const auto& box : run.asked) asked += "[" + box.title + ": " + box.text + "] ";
  if (row.outcome == Outcome::kStartRefused) {
    EXPECT_EQ(run.startResult, 1) << asked;
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.asked.size(), 1u) << asked;
    EXPECT_EQ(run.asked[0].title, "Error");
    EXPECT_EQ(run.asked[0].text, row.message);
  } else {
    EXPECT_EQ(run.startResult, 0) << asked;
    EXPECT_EQ(run.exitCode, 0) << asked;
    for (const auto& box : run.asked) EXPECT_NE(box.title, "Error") << asked;
  }
  if (row.map == MapEntry::kEntered) {
    EXPECT_TRUE(run.gameStarted);
    EXPECT_EQ(run.placeAfterMap, "Forest");
  } else if (row.map == MapEntry::kRefused) {
    EXPECT_NE(run.placeAfterMap, "Forest");
  }
  for (const std::string& path : run.readOutside) ADD_FAILURE() << "read outside the scenario: " << path;
  for (const std::string& path : run.writtenOutside) ADD_FAILURE() << "written outside the preference and save folders: " << path;
}

INSTANTIATE_TEST_SUITE_P(Rows, DamagedSample, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
