// Writes fuzz seeds from the scenario builder into the corpus folders given
// as the first argument (fuzz/corpus): the sample scenario's own files for the
// reader of each, and preference files. Seeds are named "sample_<member>"
// and kept small; run it by hand when the builder's formats change.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/fixtures/sample_records.h"
#include "tests/fixtures/sample_scenario.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/fixtures/test_paths.h"

namespace {

using kqtest::FolderSpec;
using kqtest::MemberSpec;

// Checked in PutFolders, before members are sorted, and again in Put, which also covers the seeds
// that main hands over directly.
constexpr size_t kMaxSeedBytes = 32 * 1024;
// Counted per target across the whole run: the plugin pass gets only the places the scenario pass
// left free.
constexpr size_t kMaxSeedsPerTarget = 4;

struct Writer {
  std::string corpus;
  std::map<std::string, size_t> written;
  int failures = 0;

  void Put(const std::string& target, std::string name, const std::string& bytes) {
    // A target seen for the first time gets a count of 0 from the map. A refused seed is skipped
    // silently and is not a failure.
    if (bytes.size() > kMaxSeedBytes || written[target] >= kMaxSeedsPerTarget) return;
    // With spaces and slashes replaced, the name stays a single file inside the target's folder:
    // "a b/c" becomes "a_b_c".
    std::replace(name.begin(), name.end(), ' ', '_');
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string path = corpus + "/" + target + "/" + name;
    // A failed write uses up no place, so a later member can still take it; main turns the failure
    // count into exit code 1.
    if (!kqtest::WriteFileBytes(path, bytes)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      ++failures;
      return;
    }
    ++written[target];
    std::printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
  }
};

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test must come first: the subtraction would wrap around for a text shorter than the
  // ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The targets that read a member of this folder.
std::vector<std::string> TargetsOf(const std::string& folder, const std::string& member, bool plugin) {
  // An empty folder name means the archive's top level, where the same "config" member goes to a
  // different reader for a plugin than for a scenario.
  if (folder.empty()) {
    if (member == "config") return {plugin ? "plugin_config" : "scenario_options"};
    if (member == "plugin.dat") return {"plugin_commands"};
    return {};
  }
  // Names are matched exactly, in lower case. A folder may feed several targets, as "items" does,
  // and each of them counts its own seeds.
  static const std::map<std::string, std::vector<std::string>> kFolders = {
      {"players/spells", {"spell_record"}},       {"players/races", {"race_record"}},
      {"players/classes", {"class_record"}},      {"players/skill tables", {"skill_table_record"}},
      {"items", {"item_record", "character_items"}}, {"locations/defs", {"location_record"}},
      {"npcs", {"npc_record"}},                   {"events/defs", {"event"}},
      {"maps", {"map"}},
  };
  if (folder == "pictures" && EndsWith(member, ".zan")) return {"animation_def"};
  const auto it = kFolders.find(folder);
  return it != kFolders.end() ? it->second : std::vector<std::string>{};
}

// The largest members of each target's folders, which reach the most of its reader.
void PutFolders(Writer& out, const std::vector<FolderSpec>& folders, bool plugin) {
  std::map<std::string, std::vector<MemberSpec>> byTarget;
  for (const FolderSpec& folder : folders) {
    for (const MemberSpec& member : folder.members) {
      if (member.bytes.size() > kMaxSeedBytes) continue;
      for (const std::string& target : TargetsOf(folder.name, member.name, plugin)) byTarget[target].push_back(member);
    }
  }
  for (auto& [target, members] : byTarget) {
    // Put accepts only the first few, so the order decides which are kept: of sizes 900, 700, 500,
    // 300 and 100, the last is dropped. The stable sort leaves equal sizes in the builder's order,
    // so repeated runs choose alike.
    std::stable_sort(members.begin(), members.end(),
                     [](const MemberSpec& a, const MemberSpec& b) { return a.bytes.size() > b.bytes.size(); });
    for (const MemberSpec& member : members) {
      // The separate prefix keeps a plugin's member from landing on the path of a scenario member
      // with the same name.
      out.Put(target, std::string(plugin ? "sample_plugin_" : "sample_") + member.name, member.bytes);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  Writer out{argv[1], {}, 0};
  PutFolders(out, kqtest::SampleFolders(), false);
  PutFolders(out, kqtest::PluginFolders(kqtest::SamplePlugin()), true);
  out.Put("data_archive", "sample_plugin.dat", kqtest::BuildArchive(kqtest::PluginFolders(kqtest::SamplePlugin())).bytes);
  out.Put("preference_file", "two_keys", kqtest::BuildPreferenceBytes({{"fullscreen", "1"}, {"volume", "7"}}));
  out.Put("preference_file", "empty_key_and_value", kqtest::BuildPreferenceBytes({{"", ""}, {"plugins", "Extras"}}));
  std::string cut = kqtest::BuildPreferenceBytes({{"fullscreen", "0"}, {"a long key", "a long value"}});
  // Shortens the built bytes by five, so the reader meets a file that ends too early.
  cut.resize(cut.size() - 5);
  out.Put("preference_file", "last_record_cut", cut);
  return out.failures == 0 ? 0 : 1;
}
