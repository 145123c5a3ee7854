// Calling an event of 100 actions by name from a packed archive (read anew,
// run and deleted, as every hook event and "Ca" does), beside only opening
// and reading the same member's bytes; each call is paired with a read run
// just before it, and read_over_call is the median of the pairs' time ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/paired_timing.h"
#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "core/data/data_stream.h"
#include "core/data/movable_block.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"

namespace {

void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v >> 8));
  s.push_back(static_cast<char>(v));
}
void Put32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift));
}
void PutText(std::string& s, std::string_view t) {
  s.push_back(static_cast<char>(t.size()));
  s.append(t);
}
void PutLongText(std::string& s, std::string_view t) {
  Put16(s, static_cast<uint32_t>(t.size()));
  s.append(t);
}

// 100 actions adding 1 to a declared global, each with its own label.
std::string HundredActionEvent() {
  std::string out;
  Put16(out, 100);
  Put16(out, 0);
  for (int i = 0; i < 100; ++i) {
    PutText(out, "step" + std::to_string(i));
    PutText(out, "Change Global");
    PutLongText(out, "counter");
    PutLongText(out, "2");
    PutLongText(out, "1");
  }
  Put16(out, 0);
  return out;
}

std::string ArchiveOf(const std::string& member) {
  std::string out;
  Put16(out, 2);
  for (std::string_view name : {std::string_view("events/defs"), std::string_view("bench.zet")}) {
    out.push_back(static_cast<char>(name.size()));
    for (size_t j = 0; j < name.size(); ++j) {
      out.push_back(static_cast<char>(static_cast<uint8_t>(name[j]) - static_cast<uint8_t>(j + 1)));
    }
  }
  while (out.size() % 4 != 0) out.push_back('\0');
  Put16(out, 1);
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, 1);
  const uint32_t offset = static_cast<uint32_t>((out.size() + 8 + 3) / 4);
  Put32(out, offset);
  Put32(out, static_cast<uint32_t>(member.size()));
  while (out.size() < size_t{offset} * 4) out.push_back('\0');
  out += member;
  return out;
}

void MountBenchArchive() {
  const std::string bytes = ArchiveOf(HundredActionEvent());
  auto stream = std::make_unique<DataStream>();
  MovableBlock block(bytes.size());
  std::memcpy(block.Lock(), bytes.data(), bytes.size());
  block.Unlock();
  stream->AttachBlock(block, BlockOwnership::kTake);
  SetScenarioArchive(std::make_unique<DataArchive>(std::move(stream)));
  ClearGlobalVariables();
  gGlobalVariables.push_back(std::make_unique<GlobalVariable>(GlobalVariable{"counter", "0"}));
  gGlobalVariableCount = 1;
}

// The same member opened and its bytes read, nothing parsed or run.
void ReadEventFileBytes(std::vector<uint8_t>& buffer) {
  DataStream* stream = OpenDataFile("Events/Defs/bench.zet");
  buffer.resize(stream != nullptr ? stream->GetEntrySize() : 0);
  if (stream != nullptr) stream->ReadBytes(buffer);
  CloseDataFile(stream);
  benchmark::DoNotOptimize(buffer.data());
}

void BM_CallEventName100Actions(benchmark::State& state) {
  MountBenchArchive();
  std::vector<uint8_t> buffer;
  benchpair::PairedRatios pairs;
  for (auto _ : state) {
    const double read = benchpair::PairedRatios::Time(4, [&] { ReadEventFileBytes(buffer); });
    const double call = benchpair::PairedRatios::Time(1, [] {
      gGlobalVariables[0]->value = "0";
      CallEventName("bench");
      benchmark::DoNotOptimize(gGlobalVariables[0]->value.data());
    });
    pairs.Add(call, read);
    state.SetIterationTime(call);
  }
  pairs.Report(state, "read_over_call");
  RemoveScenarioArchive();
  ClearGlobalVariables();
}
BENCHMARK(BM_CallEventName100Actions)->UseManualTime();

// Baseline: the same member opened and its bytes read, nothing parsed or run.
void BM_ReadEventFileBytes(benchmark::State& state) {
  MountBenchArchive();
  std::vector<uint8_t> buffer;
  for (auto _ : state) ReadEventFileBytes(buffer);
  RemoveScenarioArchive();
  ClearGlobalVariables();
}
BENCHMARK(BM_ReadEventFileBytes);

}  // namespace
