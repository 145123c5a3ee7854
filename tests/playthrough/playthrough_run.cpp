#include "tests/playthrough/playthrough_run.h"

#include <gtest/gtest.h>

#include <cstring>

#include "presentation/dialogs/dialog.h"
#include "presentation/graphics/pixel_buffer.h"
#include "tests/playthrough/virtual_clock.h"

namespace playtest {

screentest::Frame CopyBackBuffer(const kqtest::EngineHarness& harness) {
  screentest::Frame frame;
  const PixelBuffer* back = harness.BackBuffer();
  if (back == nullptr || back->pixels == nullptr) return frame;
  frame.width = back->width;
  frame.height = back->height;
  const size_t row = size_t(back->width) * 3;
  frame.bgr.resize(row * size_t(back->height));
  for (int32_t y = 0; y < back->height; ++y) {
    std::memcpy(frame.bgr.data() + row * size_t(y), back->pixels + size_t(back->rowBytes) * size_t(y), row);
  }
  return frame;
}

RunResult PlaySample(const std::vector<Step>& steps, const std::string& saveFolder,
                     const std::function<void(kqtest::EngineHarness&)>& then) {
  RunResult result;
  VirtualClock clock;
  kqtest::EngineHarness harness;
  harness.WriteSample();
  harness.SetRandomSeed(kPlaySeed);
  if (harness.Start() != 0) {
    ADD_FAILURE() << "the sample did not start";
    return result;
  }
  {
    PlayScript script(harness, steps, saveFolder, [&](std::string_view name) {
      result.checkpoints[std::string(name)] = Seen{CopyBackBuffer(harness), TakeGameSnapshot()};
    });
    result.completed = script.Run(kFrameLimit);
    result.end = TakeGameSnapshot();
  }
  if (then && result.completed && harness.LoopRunning()) then(harness);
  result.loopEnded = !harness.LoopRunning();
  result.exitCode = harness.Finish();
  return result;
}

}  // namespace playtest
