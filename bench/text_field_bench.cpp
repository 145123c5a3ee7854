// Drawing a text field that holds a long typed text (7,259 letters, the end
// of which stays in view), beside measuring the same text once: the field
// finds the part that fits in one pass over the text, so a frame of it costs
// about what one measure of its text costs.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/paired_timing.h"
#include "core/app/input_state.h"
#include "presentation/dialogs/text_field.h"
#include "presentation/graphics/scene.h"

namespace {

void BM_LongTextFieldDrawBesideOneMeasure(benchmark::State& state) {
  Scene scene;
  if (scene.Create(640, 480, 24, 0) != 0) {
    state.SkipWithError("no scene");
    return;
  }
  for (int32_t i = 0; i < 9; ++i) scene.AddFont("", 14, PixelColor{0, 0, 0, 255}, 0);
  LayerRef layer = scene.AddLayer(kLayerScreen);
  scene.SetCurrentLayer(layer);
  InitInput();
  EnableTextInput(true);
  std::string text;
  for (int32_t i = 0; i < 7259; ++i) text.push_back(static_cast<char>('a' + i % 26));
  TextField field(IntRect{20, 20, 300, 18});
  SetTypedText(text);
  field.Track(0, 0, 0);
  benchpair::PairedRatios ratios;
  for (auto _ : state) {
    const double baseline = benchpair::PairedRatios::Time(10, [&] {
      scene.currentFont = scene.GetFont(0);
      IntRect measured;
      scene.MeasureText(0, 0, text, &measured);
      benchmark::DoNotOptimize(measured);
    });
    const double measured = benchpair::PairedRatios::Time(10, [&] {
      field.Draw(scene);
      scene.GetCurrentLayer()->Clear();
    });
    ratios.Add(measured, baseline);
  }
  ratios.Report(state, "measure_per_draw");
  EnableTextInput(false);
}
BENCHMARK(BM_LongTextFieldDrawBesideOneMeasure)->Iterations(50);

}  // namespace
