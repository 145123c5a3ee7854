#include "tests/playthrough/sample_play.h"

#include "core/rules/character.h"
#include "tests/fixtures/screen_layouts.h"

namespace playtest {

namespace {

constexpr int32_t kEscape = 27;
// The desktop's code of the right arrow.
constexpr int32_t kRight = 0x4000004F;

// The race and the class choice's OK, and the creation screen's.
constexpr int32_t kRaceOk = 2;
constexpr int32_t kCreationOk = 27;

std::vector<Step> Opening() {
  return {
      Frames(2),
      Checkpoint("title"),
      Key('n'),
      Checkpoint("race", Screen::kRace),
      Control(Screen::kRace, kRaceOk),
      Checkpoint("class", Screen::kRace),
      Control(Screen::kRace, kRaceOk),
      Checkpoint("creation", Screen::kCreation),
      Control(Screen::kCreation, kCreationOk),
      UntilPlace("Square"),
      Checkpoint("created"),
  };
}

std::vector<Step> Save() {
  return {SaveAs(kSaveFile), Key('s'), Checkpoint("saved")};
}

std::vector<Step> AfterTheSave() {
  return {
      Click(50, 50),
      UntilPlace("Forest"),
      Frames(10),
      Checkpoint("forest"),
      Key(kRight),
      Frames(30),
      Checkpoint("end"),
  };
}

std::vector<Step> Joined(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const std::vector<Step>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace

std::vector<Step> ToTheFirstSave() { return Joined({Opening(), Save()}); }

// The square offers nothing yet that changes the game and lets it be saved
// again, so the purse is filled by hand.
std::vector<Step> AwayFromTheSave() {
  return {Call([] { gPlayer->gold += 7; })};
}

std::vector<Step> OpenTheSave() { return {OpenFrom(kSaveFile), Key('o'), UntilPlace(kSavedPlace)}; }

std::vector<Step> PlayedThrough() { return Joined({Opening(), Save(), AfterTheSave()}); }

std::vector<Step> UpToTheSaveAndQuit() { return Joined({Opening(), Save(), {Key('q')}}); }

std::vector<Step> OpenedAndPlayedOn() {
  return Joined({{Frames(2), OpenFrom(kSaveFile), Key('o'), UntilPlace("Square"), Checkpoint("opened")},
                 AfterTheSave()});
}

std::string CheckpointAfterOpening(const std::string& name) { return name == "opened" ? "saved" : name; }

const std::vector<CheckpointExpectation>& Checkpoints() {
  static const std::vector<CheckpointExpectation> table{
      {"title", {{"location", "Title"}, {"player", "no"}, {"global visits", "1"}}},
      {"race", {{"location", "Title"}, {"player", "yes"}}},
      {"class", {{"location", "Title"}, {"race", "Human"}}},
      {"creation", {{"location", "Title"}, {"race", "Human"}}},
      {"created", {{"location", "Square"}}},
      {"saved", {{"location", "Square"}}},
      {"forest", {{"location", "Forest"}}},
      {"end", {{"location", "Forest"}}},
  };
  return table;
}

const std::vector<WindowCheckpoint>& WindowCheckpoints() {
  static const std::vector<WindowCheckpoint> table{
      {"title", "n"},
      {"race", "", kqtest::kRaceLayout, "ok"},
      {"class", ""},
  };
  return table;
}

std::string GoldenName(std::string_view checkpoint) { return "playthrough_" + std::string(checkpoint) + ".png"; }

}  // namespace playtest
