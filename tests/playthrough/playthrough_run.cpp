/*
 * Runs a script on a fresh engine and gathers what its checkpoints saw, the state after the last
 * step and how the engine ended. The sample is written and the seed set before Start, and Finish
 * comes last.
 */
#include "tests/playthrough/playthrough_run.h"

#include <gtest/gtest.h>

#include "host/host_test_hooks.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/graphics/pixel_buffer.h"
#include "tests/fixtures/virtual_clock.h"

namespace playtest {

screentest::Frame CopyShownPicture(const kqtest::EngineHarness& harness) {
  screentest::Frame frame;
  const PixelBuffer* back = harness.BackBuffer();
  if (back == nullptr) return frame;
  std::vector<uint8_t> shown = host::test::LastPicture(harness.Window());
  // Three bytes a pixel; a picture of another size yields the empty frame.
  if (shown.size() != size_t(back->width) * size_t(back->height) * 3) return frame;
  frame.width = back->width;
  frame.height = back->height;
  frame.bgr = std::move(shown);
  return frame;
}

RunResult PlaySample(const std::vector<Step>& steps, const std::string& saveFolder,
                     const std::function<void(kqtest::EngineHarness&)>& then) {
  RunResult result;
  kqtest::VirtualClock clock;
  kqtest::EngineHarness harness;
  harness.WriteSample();
  harness.SetRandomSeed(kPlaySeed);
  if (harness.Start() != 0) {
    ADD_FAILURE() << "the sample did not start";
    return result;
  }
  {
    // The inner block destroys this script before `then` runs, so a script made there can install
    // its own chooser.
    PlayScript script(harness, steps, saveFolder, [&](std::string_view name) {
      result.checkpoints[std::string(name)] = Seen{CopyShownPicture(harness), TakeGameSnapshot()};
    });
    result.completed = script.Run(kFrameLimit);
    result.end = TakeGameSnapshot();
  }
  if (then && result.completed && harness.LoopRunning()) then(harness);
  // Read before Finish, to tell whether the game itself quit.
  result.loopEnded = !harness.LoopRunning();
  result.exitCode = harness.Finish();
  return result;
}

}  // namespace playtest
