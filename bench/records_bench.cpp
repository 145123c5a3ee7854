// Loading the records of a builder archive of 3000 records beside the plain
// walk of the same members, and a name lookup over 1000 items (the last one,
// and a miss) beside plain comparisons of the same names. Each measured run is
// paired with its baseline run just before it; the ratio counters are the
// medians of the pairs' time ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "bench/paired_timing.h"
#include "core/app/scenario_files.h"
#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "core/data/scenario_paths.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/record_builder.h"

namespace {

// 3000 records: 1000 items, 1000 spells, 500 NPC definitions, 500 locations.
const std::string& ArchiveBytes() {
  static const std::string bytes = [] {
    kqtest::RecordSet set;
    for (int i = 0; i < 1000; ++i) {
      kqtest::ItemSpec item;
      item.type = static_cast<int16_t>(1 + i % 9);
      item.triggers.assign(static_cast<size_t>(Item::GetTriggerCount(item.type)), kqtest::EmptyTrigger());
      item.description = "Item number " + std::to_string(i);
      set.items.emplace_back("item" + std::to_string(i), item);
      kqtest::SpellSpec spell;
      spell.description = "Spell number " + std::to_string(i);
      spell.events.resize(2);
      set.spells.emplace_back("spell" + std::to_string(i), spell);
    }
    for (int i = 0; i < 500; ++i) {
      kqtest::NpcSpec npc;
      npc.items = {"item1", "item2"};
      set.npcs.emplace_back("npc" + std::to_string(i), npc);
      kqtest::LocationSpec location;
      location.kind = static_cast<int16_t>(i % 2 == 0 ? 0 : 10);
      set.locations.emplace_back("place" + std::to_string(i), location);
    }
    return kqtest::BuildArchive(kqtest::RecordFolders(set)).bytes;
  }();
  return bytes;
}

void MountArchive() {
  SetScenarioArchive(std::make_unique<DataArchive>(kqtest::MemoryStreamOf(ArchiveBytes())));
}

// The walk of the scenario's record folders, each member's bytes handed to a
// reader that only touches them.
void WalkRecordFolders() {
  const std::string folders[] = {GetSpellsFolder(), GetRacesFolder(), GetClassesFolder(), GetSkillTablesFolder(),
                                 GetItemsFolder(), GetLocationDefsFolder(), GetNpcsFolder()};
  uint32_t total = 0;
  for (const std::string& folder : folders) {
    ForEachDataFile(folder, [&](DataStream& stream) { total += stream.GetLength() + stream.ReadByte(); });
  }
  benchmark::DoNotOptimize(total);
}

void BM_ReadScenarioFiles(benchmark::State& state) {
  MountArchive();
  benchpair::PairedRatios pairs;
  for (auto _ : state) {
    const double walk = benchpair::PairedRatios::Time(1, WalkRecordFolders);
    const double read = benchpair::PairedRatios::Time(1, [] { ReadScenarioFiles(LoadProgress::kHidden); });
    ClearAllRecordLists();
    pairs.Add(read, walk);
    state.SetIterationTime(read);
  }
  pairs.Report(state, "walk_over_read");
  RemoveScenarioArchive();
}
BENCHMARK(BM_ReadScenarioFiles)->Unit(benchmark::kMillisecond)->UseManualTime();

// The baseline: the same folder walks, each member's bytes handed to a reader
// that only touches them.
void BM_ReadScenarioFilesBaselineWalk(benchmark::State& state) {
  MountArchive();
  const std::string folders[] = {GetSpellsFolder(), GetRacesFolder(), GetClassesFolder(), GetSkillTablesFolder(),
                                 GetItemsFolder(), GetLocationDefsFolder(), GetNpcsFolder()};
  for (auto _ : state) {
    uint32_t total = 0;
    for (const std::string& folder : folders) {
      ForEachDataFile(folder, [&](DataStream& stream) { total += stream.GetLength() + stream.ReadByte(); });
    }
    benchmark::DoNotOptimize(total);
  }
  RemoveScenarioArchive();
}
BENCHMARK(BM_ReadScenarioFilesBaselineWalk)->Unit(benchmark::kMillisecond);

void RegisterItems() {
  ClearItems();
  kqtest::ItemSpec spec;
  spec.triggers = {kqtest::EmptyTrigger(), kqtest::EmptyTrigger()};
  const std::string bytes = kqtest::BuildItemBytes(spec);
  // Added in reverse so that "Item Number 999" is the last in list order.
  for (int i = 999; i >= 0; --i) {
    auto stream = kqtest::MemoryStreamOf(bytes);
    stream->SetPath("items/Item Number " + std::to_string(i));
    AddItemFromStream(*stream);
  }
}

void BM_FindItemByName(benchmark::State& state) {
  RegisterItems();
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) names.push_back("Item Number " + std::to_string(i));
  const std::string last = "ITEM NUMBER 999";
  const std::string exactLast = "Item Number 999";
  const std::string miss = "Item Number 1000";
  benchpair::PairedRatios pairs;
  for (auto _ : state) {
    const double compare = benchpair::PairedRatios::Time(16, [&] {
      benchmark::DoNotOptimize(std::find(names.begin(), names.end(), exactLast));
      benchmark::DoNotOptimize(std::find(names.begin(), names.end(), miss));
    });
    const double find = benchpair::PairedRatios::Time(16, [&] {
      benchmark::DoNotOptimize(FindItemByName(last));
      benchmark::DoNotOptimize(FindItemByName(miss));
    });
    pairs.Add(find, compare);
    state.SetIterationTime(find);
  }
  pairs.Report(state, "compare_over_find");
  ClearItems();
}
BENCHMARK(BM_FindItemByName)->UseManualTime();

// The baseline: exact comparisons over the same names, in the same order.
void BM_FindItemByNameBaselineCompare(benchmark::State& state) {
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) names.push_back("Item Number " + std::to_string(i));
  const std::string last = "Item Number 999";
  const std::string miss = "Item Number 1000";
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::find(names.begin(), names.end(), last));
    benchmark::DoNotOptimize(std::find(names.begin(), names.end(), miss));
  }
}
BENCHMARK(BM_FindItemByNameBaselineCompare);

}  // namespace
