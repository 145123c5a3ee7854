#pragma once
// The sample's play-through as tables: the steps a player takes from the
// title, where the game is saved, and what each checkpoint holds.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/playthrough/game_snapshot.h"
#include "tests/playthrough/play_script.h"

namespace playtest {

struct CheckpointExpectation {
  std::string_view name;
  std::vector<std::pair<std::string, std::string>> values;
};

// From the title through the save to the last checkpoint, in one run.
std::vector<Step> PlayedThrough();
// The same steps up to the save, then the quit key.
std::vector<Step> UpToTheSaveAndQuit();
// From the title of a fresh start: the save opened, then the steps after the save.
std::vector<Step> OpenedAndPlayedOn();
// The pieces of the play-through the interrupted saves replay: up to the
// first save, steps that change the game, the save itself (into the file the
// last SaveAs named), and the save opened again.
std::vector<Step> ToTheFirstSave();
std::vector<Step> AwayFromTheSave();
std::vector<Step> SaveAgain();
std::vector<Step> OpenTheSave();
// The place the game is saved in.
inline constexpr std::string_view kSavedPlace = "Village";

// The checkpoint of the straight run that a checkpoint of the reopened run
// stands for ("opened" is "saved").
std::string CheckpointAfterOpening(const std::string& name);

// The checkpoints back in the village after the forest. The village's people
// walk on from where the game left them, which differs between the game
// played through and the game opened (whose village came from its file), and
// so does the party's way among them: there a reopened run holds the same
// game but for the map's people and the party's cell.
bool AmongTheVillagePeople(std::string_view checkpoint);
GameSnapshot WithoutThePeople(GameSnapshot snapshot);

const std::vector<CheckpointExpectation>& Checkpoints();
// The village's people once the wolf is beaten, as "map characters" lists them.
std::string BeatenWolfGoneCharacters();
// The golden picture of a checkpoint.
std::string GoldenName(std::string_view checkpoint);

// The file the play-through saves into.
inline constexpr std::string_view kSaveFile = "mid.qeb";

}  // namespace playtest
