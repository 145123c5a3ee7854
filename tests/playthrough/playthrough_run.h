#pragma once
// One run of the sample through a play script, headless, on the virtual
// frame clock and a fixed seed: what each checkpoint saw.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/fixtures/golden_frames.h"
#include "tests/playthrough/game_snapshot.h"
#include "tests/playthrough/play_script.h"

namespace playtest {

struct Seen {
  screentest::Frame frame;
  GameSnapshot state;
};

struct RunResult {
  bool completed = false;        // every step was carried out
  bool loopEnded = false;        // the main loop ended (the game quit)
  int32_t exitCode = -1;
  std::map<std::string, Seen> checkpoints;
  GameSnapshot end;              // the state once the steps were done
};

// The seed every scripted run starts from.
inline constexpr uint32_t kPlaySeed = 20261219;

// Starts the sample in a fresh harness, carries out the steps with the save
// and open choosers answering files of saveFolder, calls `then` (when given)
// while the game still runs, then shuts the engine down.
RunResult PlaySample(const std::vector<Step>& steps, const std::string& saveFolder,
                     const std::function<void(kqtest::EngineHarness&)>& then = {});

// The frames a script may take before it fails.
inline constexpr int32_t kFrameLimit = 20000;

// What the window shows (the back buffer as last presented, with a movie's
// frame over it) as a golden frame; empty when nothing of the back buffer's
// size was presented.
screentest::Frame CopyShownPicture(const kqtest::EngineHarness& harness);

}  // namespace playtest
