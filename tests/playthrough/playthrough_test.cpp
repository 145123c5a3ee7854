// The sample played from its start through scripted keys, clicks and dialog
// choices, headless: at each checkpoint the frame equals its golden picture
// byte for byte and the game holds the values expected there; a game saved,
// quit and opened again in a second run goes on as the one played through.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/fixtures/test_paths.h"
#include "tests/playthrough/playthrough_run.h"
#include "tests/playthrough/sample_play.h"

namespace playtest {
namespace {

TEST(Playthrough, TheSampleFromTheTitleThroughEveryCheckpoint) {
  kqtest::TempDir saves;
  const RunResult run = PlaySample(PlayedThrough(), saves.path());
  EXPECT_TRUE(run.completed);
  for (const auto& [name, seen] : run.checkpoints) {
    EXPECT_EQ(screentest::CompareWithGolden(seen.frame, GoldenName(name)), "") << "checkpoint " << name;
  }
  for (const CheckpointExpectation& expected : Checkpoints()) {
    SCOPED_TRACE(std::string("checkpoint ") + std::string(expected.name));
    const auto seen = run.checkpoints.find(std::string(expected.name));
    ASSERT_NE(seen, run.checkpoints.end()) << "the run never reached it";
    EXPECT_EQ(MissingFromSnapshot(seen->second.state, expected.values), "");
  }
  EXPECT_EQ(run.exitCode, 0);
}

TEST(Playthrough, SavedQuitAndOpenedAgainTheGameGoesOnAsPlayedThrough) {
  kqtest::TempDir saves;
  const RunResult straight = PlaySample(PlayedThrough(), saves.path());
  ASSERT_TRUE(straight.completed);

  kqtest::TempDir otherSaves;
  const RunResult first = PlaySample(UpToTheSaveAndQuit(), otherSaves.path());
  EXPECT_TRUE(first.completed);
  EXPECT_TRUE(first.loopEnded) << "quitting ends the program";
  EXPECT_EQ(first.exitCode, 0);
  const RunResult second = PlaySample(OpenedAndPlayedOn(), otherSaves.path());
  ASSERT_TRUE(second.completed);

  // The opened game is the saved one; every checkpoint after it shows the
  // same frame and holds the same game as in the run without the reload.
  // The map the save returns to comes back as its file has it, with its
  // people and things, so there only the saved part is compared.
  for (const auto& [name, seen] : second.checkpoints) {
    SCOPED_TRACE("checkpoint " + name);
    const std::string counterpart = CheckpointAfterOpening(name);
    const auto other = straight.checkpoints.find(counterpart);
    ASSERT_NE(other, straight.checkpoints.end()) << "the straight run has no checkpoint " << counterpart;
    if (counterpart != name) {
      EXPECT_EQ(SnapshotDifferences(SavedPart(other->second.state), SavedPart(seen.state)), "");
      continue;
    }
    if (AmongTheVillagePeople(name)) {
      EXPECT_EQ(SnapshotDifferences(WithoutThePeople(other->second.state), WithoutThePeople(seen.state)), "");
      continue;
    }
    EXPECT_EQ(screentest::CompareWithGolden(seen.frame, GoldenName(counterpart)), "");
    EXPECT_EQ(SnapshotDifferences(other->second.state, seen.state), "");
  }
  EXPECT_EQ(SnapshotDifferences(straight.end, second.end), "");
  // The map comes back from its file, but the wolf beaten before the save
  // stays gone. (Taking a character off by name lower-cases the names it
  // passes, so the names are compared without case.)
  const auto opened = second.checkpoints.find("opened");
  ASSERT_NE(opened, second.checkpoints.end());
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const auto people = opened->second.state.find("map characters");
  ASSERT_NE(people, opened->second.state.end());
  EXPECT_EQ(lower(people->second), lower(BeatenWolfGoneCharacters()));
}

}  // namespace
}  // namespace playtest
