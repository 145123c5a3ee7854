// Expanding a 200-byte control text without any "&&" beside a plain copy of
// the same bytes (every text set on a control goes through the expansion),
// and a text naming five values (two globals, the entry text, a number and a
// name that no table holds). Each expansion without names is paired with a
// copy run just before it; copy_over_expand is the median of the pairs' time
// ratios.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/paired_timing.h"
#include "core/script/global_variables.h"
#include "core/script/text_expansion.h"

namespace {

std::string PlainText() {
  std::string text;
  while (text.size() < 200) text += "The innkeeper nods & pours another cup. ";
  text.resize(200);
  return text;
}

std::string NamedText() {
  std::string text = "Welcome &&gb_guest of &&gb_town! You said &&GlobalEntry; gold &&Gold, &&Unknown here. ";
  while (text.size() < 200) text += "The innkeeper nods. ";
  text.resize(200);
  return text;
}

void DeclareForBench() {
  ClearGlobalVariables();
  for (const char* name : {"gb_guest", "gb_town", "gb_other", "gb_x", "visits"}) {
    auto variable = std::make_unique<GlobalVariable>();
    variable->name = name;
    variable->value = "Aldric";
    gGlobalVariables.push_back(std::move(variable));
    ++gGlobalVariableCount;
  }
  SetGlobalEntryText("Open Sesame");
}

void BM_PlainCopy200(benchmark::State& state) {
  const std::string source = PlainText();
  std::string destination;
  for (auto _ : state) {
    destination.assign(source);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_PlainCopy200);

void BM_ExpandTextWithoutNames200(benchmark::State& state) {
  const std::string source = PlainText();
  std::string destination;
  std::string copied;
  benchpair::PairedRatios pairs;
  for (auto _ : state) {
    const double copy = benchpair::PairedRatios::Time(16, [&] {
      copied.assign(source);
      benchmark::DoNotOptimize(copied.data());
    });
    const double expand = benchpair::PairedRatios::Time(16, [&] {
      ExpandText(destination, source);
      benchmark::DoNotOptimize(destination.data());
    });
    pairs.Add(expand, copy);
    state.SetIterationTime(expand);
  }
  pairs.Report(state, "copy_over_expand");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_ExpandTextWithoutNames200)->UseManualTime();

void BM_ExpandTextFiveNames200(benchmark::State& state) {
  DeclareForBench();
  const std::string source = NamedText();
  std::string destination;
  for (auto _ : state) {
    ExpandText(destination, source);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
  ClearGlobalVariables();
}
BENCHMARK(BM_ExpandTextFiveNames200);

}  // namespace
