// The play-through's save interrupted by a fault at each write, fsync and
// rename the file layer makes: the previous save stays as it was, byte for
// byte, no temporary file is left beside it, and it opens into the game it
// held. A fault after the rename (the folder's flush) finds the new save in
// place, whole, and it opens into the game saved.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fixtures/test_paths.h"
#include "tests/playthrough/file_faults.h"
#include "tests/playthrough/playthrough_run.h"
#include "tests/playthrough/sample_play.h"

namespace playtest {
namespace {

std::vector<Step> Then(std::vector<Step> steps, const std::vector<Step>& more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

TEST(InterruptedSaves, AFaultAtEachStepOfTheSaveKeepsThePreviousSave) {
  kqtest::TempDir saves;
  const std::string path = saves.Join(std::string(kSaveFile));
  std::string previous;
  GameSnapshot previousGame;
  FileCallCounts counts;
  // The save the faults interrupt: the game moved on after the first save,
  // then saved into another file with its calls counted.
  std::vector<Step> steps = ToTheFirstSave();
  steps.push_back(Call([&] {
    previous = kqtest::ReadFileBytes(path);
    previousGame = TakeGameSnapshot();
  }));
  steps = Then(steps, AwayFromTheSave());
  steps = Then(steps, {SaveAs("probe.qeb"), Call(CountFileCalls)});
  steps = Then(steps, SaveAgain());
  steps.push_back(Call([&] {
    counts = CountedFileCalls();
    RestoreFileCalls();
  }));

  int32_t faults = 0;
  const RunResult run = PlaySample(steps, saves.path(), [&](kqtest::EngineHarness& harness) {
    ASSERT_FALSE(previous.empty());
    ASSERT_GT(counts.writes, 0);
    ASSERT_GT(counts.fsyncs, 0);
    ASSERT_GT(counts.renames, 0);
    for (const FileStep step : kFileSteps) {
      for (int32_t index = 0; index < counts.Of(step); ++index) {
        SCOPED_TRACE(std::string(FileStepName(step)) + " " + std::to_string(index + 1) + " of " +
                     std::to_string(counts.Of(step)));
        GameSnapshot saving, opened;
        std::vector<Step> interrupted{SaveAs(kSaveFile), Call([&] { saving = TakeGameSnapshot(); }),
                                      Call([=] { FailFileCall(step, index); })};
        interrupted = Then(interrupted, SaveAgain());
        interrupted.push_back(Call(RestoreFileCalls));
        interrupted = Then(interrupted, OpenTheSave());
        interrupted.push_back(Call([&] { opened = TakeGameSnapshot(); }));
        interrupted = Then(interrupted, AwayFromTheSave());
        PlayScript script(harness, interrupted, saves.path(), [](std::string_view) {});
        const bool played = script.Run(kFrameLimit);
        RestoreFileCalls();
        ASSERT_TRUE(played);
        ++faults;
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
        if (counts.AfterRename(step, index)) {
          EXPECT_NE(kqtest::ReadFileBytes(path), previous);
          EXPECT_EQ(SnapshotDifferences(SavedPart(saving), SavedPart(opened)), "");
          // The next rows interrupt the save of the same previous game.
          ASSERT_TRUE(kqtest::WriteFileBytes(path, previous));
        } else {
          EXPECT_EQ(kqtest::ReadFileBytes(path), previous);
          EXPECT_EQ(SnapshotDifferences(SavedPart(previousGame), SavedPart(opened)), "");
        }
      }
    }
  });
  EXPECT_TRUE(run.completed);
  EXPECT_EQ(faults, counts.writes + counts.fsyncs + counts.renames);
}

}  // namespace
}  // namespace playtest
