// Updating a shown character sheet every frame: the 28 texts made anew and
// compared while nothing changed, and with the gold changing each frame (one
// redraw of the text layer). Counters give each as a fraction of the
// 33.333 ms frame and, each frame paired with a memcpy of the back buffer run
// just before it, as the median of the pairs' time ratios.
#include <benchmark/benchmark.h>

#include "bench/frame_baseline.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/app/main_loop.h"
#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "core/rules/character.h"
#include "core/script/retire_list.h"
#include "presentation/dialogs/interface_layout.h"
#include "platform/files/plat_files.h"
#include "presentation/graphics/scene.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/scenario_builder.h"

namespace {

constexpr int32_t kW = benchframe::kWidth, kH = benchframe::kHeight;

// Layout 17: the portrait, 27 texts in a column on the right, the view area
// and the location name.
void ReadSheetLayout() {
  std::vector<kqtest::LayoutSpec> layouts(34);
  kqtest::LayoutSpec& sheet = layouts[17];
  sheet.picture = "frame";
  sheet.areas.push_back({"portrait", 10, 540, 64, 64});
  for (int16_t i = 1; i < 28; ++i) sheet.areas.push_back({"t", int16_t(80 + i * 14), 540, 90, 14});
  sheet.areas.push_back({"view", 50, 100, 400, 300});
  sheet.areas.push_back({"place", 460, 540, 90, 14});
  ReadInterfaceLayouts(*kqtest::MemoryStreamOf(kqtest::BuildLayoutSection(layouts)));
}

enum class Change { kNone, kGoldEachFrame };

void RunSheet(benchmark::State& state, Change change) {
  Scene scene;
  if (scene.Create(kW, kH, 24, 0) != 0) {
    state.SkipWithError("no scene");
    return;
  }
  for (int32_t i = 0; i < 9; ++i) scene.AddFont("", 14, PixelColor{0, 0, 0, 255}, 0);
  gMainScene = &scene;
  PlatInitFiles();
  const kqtest::FolderSpec pictures{
      "pictures", {kqtest::MemberSpec{"frame.bmp", kqtest::BuildFramePicture(kW, kH, 100, 50, 400, 300)}}};
  SetScenarioArchive(std::make_unique<DataArchive>(kqtest::MemoryStreamOf(kqtest::BuildArchive({pictures}).bytes)));
  ReadSheetLayout();
  CreatePlayer();
  gPlayer->SetName("Ada of the Hills");
  InterfaceLayout* sheet = GetInterfaceLayout(17);
  if (sheet == nullptr || !sheet->Show()) {
    state.SkipWithError("no frame");
  } else {
    Region out;
    scene.Render(&out);
    benchframe::TimeAgainstBackBufferCopy(state, "memcpy_over_frame", [&] {
      if (change == Change::kGoldEachFrame) gPlayer->gold += 1;
      sheet->UpdateCharacterTexts();
      benchmark::DoNotOptimize(sheet->GetTextDrawCount());
    });
    sheet->Hide();
  }
  DeletePlayer();
  DrainRetired();
  FreeInterfaceLayouts();
  ResetInterfaceLayouts();
  RemoveScenarioArchive();
  gMainScene = nullptr;
}

void BM_UpdateCharacterTextsUnchanged(benchmark::State& state) { RunSheet(state, Change::kNone); }
void BM_UpdateCharacterTextsGoldChanging(benchmark::State& state) { RunSheet(state, Change::kGoldEachFrame); }

BENCHMARK(BM_UpdateCharacterTextsUnchanged)->UseManualTime();
BENCHMARK(BM_UpdateCharacterTextsGoldChanging)->UseManualTime();

}  // namespace
