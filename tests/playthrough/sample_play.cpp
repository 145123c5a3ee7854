#include "tests/playthrough/sample_play.h"

#include "tests/playthrough/playthrough_run.h"

#include "core/data/text_utils.h"
#include "core/rules/character.h"
#include "host/host_test_hooks.h"
#include "tests/fixtures/sample_course.h"
#include "tests/fixtures/sample_pictures.h"
#include "tests/fixtures/sample_walkthrough.h"

namespace playtest {

namespace {

namespace wt = kqtest::walkthrough;
using host::test::ArrowKey;

constexpr int32_t kReturn = 13;
const int32_t kRight = host::test::ArrowKeycode(ArrowKey::kRight);
const int32_t kLeft = host::test::ArrowKeycode(ArrowKey::kLeft);

// The race and the class choice's list and OK, and the creation screen's OK.
constexpr int32_t kChoiceList = 0;
constexpr int32_t kRaceOk = 2;
constexpr int32_t kCreationOk = 27;
// The inventory's list, Use and Close, the book's list, the shop's list, Leave and Buy.
constexpr int32_t kInventoryItems = 1;
constexpr int32_t kInventoryUse = 4;
constexpr int32_t kInventoryClose = 2;
constexpr int32_t kInventoryDrop = 3;
constexpr int32_t kBookSpells = 3;
constexpr int32_t kShopItems = 5;
constexpr int32_t kShopLeave = 6;
constexpr int32_t kShopTrade = 7;
// The quit question's second choice quits.
constexpr int32_t kQuitChoice = 2;
// Where the game is saved: on the path, out of the wolf's reach.
constexpr wt::Cell kSaveCell{wt::kVillageWidth - 4, wt::kPathRow};
// The one-handed sword the shop sells.
constexpr const char* kBoughtSword = "Sword";

// Walks east until a dialog opens (a cell's event, a thing taken) and answers it; the key
// is let go in the dialog (the dialog's close lets every key go as well).
std::vector<Step> StepOntoDialog(std::string_view checkpoint, Step answer) {
  return {Press(kRight), Release(kRight, Screen::kEvent), Checkpoint(checkpoint, Screen::kEvent), answer};
}

// Return takes an event dialog's first choice, which has the focus.
Step FirstChoice() { return Key(kReturn, Screen::kEvent); }

Step Reseed() {
  return Call([] { SeedRandom(kPlaySeed); });
}

std::vector<Step> Joined(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const std::vector<Step>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<Step> Opening() {
  return {
      Frames(2),
      Checkpoint("title"),
      Key(wt::kNewGameKey),
      Checkpoint("name", Screen::kNameEntry),
      Type(kqtest::kSampleHeroName, Screen::kNameEntry),
      Key(kReturn, Screen::kNameEntry),
      Checkpoint("race", Screen::kRace),
      ListRowNamed(Screen::kRace, kChoiceList, wt::kFirstRace),
      Control(Screen::kRace, kRaceOk),
      Checkpoint("class", Screen::kRace),
      ListRowNamed(Screen::kRace, kChoiceList, wt::kFirstClass),
      Control(Screen::kRace, kRaceOk),
      Checkpoint("creation", Screen::kCreation),
      Control(Screen::kCreation, kCreationOk),
      UntilPlace(wt::kVillageLocation),
      Frames(10),
      Checkpoint("village"),
  };
}

// In the village the game tells its keys (two dialogs), that a Fighter
// learns no spells, and asks before 'q' quits: the party plays on.
std::vector<Step> TheGuide() {
  return {
      Key(wt::kKeysKey),
      Checkpoint("keys", Screen::kEvent),
      Key(kReturn, Screen::kEvent),
      Frames(4),
      Key(kReturn, Screen::kEvent),
      Key('l'),
      Checkpoint("no spells", Screen::kEvent),
      Key(kReturn, Screen::kEvent),
      Key(wt::kQuitKey),
      Checkpoint("quit question", Screen::kEvent),
      // Return takes the first, focused choice: the game plays on.
      Key(kReturn, Screen::kEvent),
      Frames(4),
  };
}

// Along the path: the sword, the potion and the gold picked up, the well's
// dialog answered, the altar's spell learned and
// cast from the book.
std::vector<Step> ThePath() {
  // Walking into the sword and the potion takes each, and each says what it
  // is for; taps of the arrow, a cell each, walk up to the purse and take it.
  std::vector<Step> steps = Joined({StepOntoDialog("sword taken", Key(kReturn, Screen::kEvent)),
                                    StepOntoDialog("potion taken", Key(kReturn, Screen::kEvent))});
  for (int32_t x = wt::kPotionCell.x; x < wt::kGoldCell.x; ++x) {
    steps = Joined({steps, {Key(kRight), UntilCell(x, wt::kPathRow)}});
  }
  steps = Joined({steps, {Key(kRight), Frames(10)}});
  return Joined({steps,
                 {Checkpoint("picked up")},
                 StepOntoDialog("well", Control(Screen::kEvent, wt::kWellDrinkChoice)),
                 {Checkpoint("drunk", Screen::kEvent), Key(kReturn, Screen::kEvent)},
                 StepOntoDialog("altar", Key(kReturn, Screen::kEvent)),
                 {Key(wt::kSpellBookKey), ListRowNamed(Screen::kSpellBook, kBookSpells, wt::kLearnedSpell),
                  Checkpoint("book", Screen::kSpellBook), Control(Screen::kSpellBook, wt::kCastControl),
                  Checkpoint("cast", Screen::kEvent), Key(kReturn, Screen::kEvent), Frames(20),
                  Checkpoint("blessed")}});
}

// The door opens the shop over the village, where a sword is bought and
// then taken in hand from the inventory; the wolf is fought down.
std::vector<Step> TheShopAndTheFight() {
  return {
      PressCell(wt::kDoorCell.x, wt::kDoorCell.y),
      ListRowNamed(Screen::kShop, kShopItems, kBoughtSword),
      Control(Screen::kShop, kShopTrade),
      Checkpoint("shop", Screen::kShop),
      Control(Screen::kShop, kShopLeave),
      UntilPlace(wt::kVillageLocation),
      Key('i'),
      ListRowNamed(Screen::kInventory, kInventoryItems, kBoughtSword),
      Control(Screen::kInventory, kInventoryUse),
      Checkpoint("inventory", Screen::kInventory),
      Control(Screen::kInventory, kInventoryClose),
      // Around the altar's cell (the door's click may have taken a step
      // toward the house), toward the wolf.
      PressCell(15, 9),
      UntilCell(15, 9),
      PressCell(14, 12),
      UntilCell(14, 12),
      PressCell(wt::kWolfCell.x - 2, wt::kWolfCell.y - 1),
      Strike(wt::kWolf),
      // The wolf's experience is worth two levels: a notice for each.
      Checkpoint("level up", Screen::kLevelUp),
      Key(kReturn, Screen::kLevelUp),
      Key(kReturn, Screen::kLevelUp),
      Frames(10),
      Checkpoint("fought"),
  };
}

// Back on the path, short of the east edge, the game is saved. The random
// draws start afresh there (and after opening the save), so that the rest
// of the game draws the same numbers in both runs.
std::vector<Step> Save() {
  return {PressCell(kSaveCell.x, kSaveCell.y), UntilCell(kSaveCell.x, kSaveCell.y), SaveAs(kSaveFile),
          Menu(wt::kFileMenu, wt::kSaveMenuItem), Checkpoint("saved word", Screen::kEvent),
          Key(kReturn, Screen::kEvent), Frames(4), Checkpoint("saved"), Reseed()};
}

// The plugin's key visits its grove, which teaches its spell.
std::vector<Step> TheGrove() {
  return {Key(wt::kGroveKey), Checkpoint("grove", Screen::kEvent), Key(kReturn, Screen::kEvent), Frames(4),
          // The glow cast from the book says what it does.
          Key(wt::kSpellBookKey), ListRowNamed(Screen::kSpellBook, kBookSpells, wt::kPluginSpell),
          Control(Screen::kSpellBook, wt::kCastControl), Checkpoint("glow cast", Screen::kEvent),
          Key(kReturn, Screen::kEvent), Frames(20)};
}

// Through the east edge into the forest, as the arrow held walks.
std::vector<Step> IntoTheForest() {
  return {Press(kRight), UntilPlace(wt::kForestLocation), Release(kRight), Frames(10)};
}

// Back west into the village: the villager and the dog, each pressed where
// it stands, answer; the shop sells a potion for the last of the gold, and
// then has a word for the empty purse; a potion dropped from the inventory
// says so. The party first leaves the path north, so that its way to the
// villager crosses neither the well nor the altar; it leaves by the cell the
// game was saved on (a cell in view at a time, north of the well and the
// altar), back into the forest onto the cell the first arrival took. The
// village's people walk on from where the game left them, which differs
// between the game played through and the game opened, and so do their
// random draws: the draws start afresh in the forest, and that step takes
// the frame the first arrival's checkpoint took, so that the forest's
// torches burn as they did on the way to the gate before.
std::vector<Step> BackInTheVillage() {
  constexpr wt::Cell kOffThePath{19, 7};
  constexpr wt::Cell kNorthOfTheWell{wt::kWellCell.x - 4, wt::kPathRow - 2};
  constexpr wt::Cell kNorthOfTheAltar{wt::kAltarCell.x + 1, wt::kPathRow - 2};
  return Joined({{Press(kLeft), UntilPlace(wt::kVillageLocation), Release(kLeft), Frames(10),
                  PressCell(kOffThePath.x, kOffThePath.y), UntilCell(kOffThePath.x, kOffThePath.y),
                  TalkTo(wt::kVillager), Checkpoint("villager", Screen::kEvent), Key(kReturn, Screen::kEvent),
                  Frames(4), TalkTo(wt::kDog), Checkpoint("dog", Screen::kEvent), Key(kReturn, Screen::kEvent),
                  Frames(4), PressCell(wt::kDoorCell.x, wt::kDoorCell.y),
                  ListRowNamed(Screen::kShop, kShopItems, wt::kPotion), Control(Screen::kShop, kShopTrade),
                  Control(Screen::kShop, kShopTrade), Checkpoint("penniless", Screen::kEvent),
                  Key(kReturn, Screen::kEvent), Control(Screen::kShop, kShopLeave), UntilPlace(wt::kVillageLocation),
                  Key('i'), ListRowNamed(Screen::kInventory, kInventoryItems, wt::kPotion),
                  Control(Screen::kInventory, kInventoryDrop), Checkpoint("potion dropped", Screen::kEvent),
                  Key(kReturn, Screen::kEvent), Control(Screen::kInventory, kInventoryClose),
                  PressCell(kNorthOfTheWell.x, kNorthOfTheWell.y), UntilCell(kNorthOfTheWell.x, kNorthOfTheWell.y),
                  PressCell(kNorthOfTheAltar.x, kNorthOfTheAltar.y), UntilCell(kNorthOfTheAltar.x, kNorthOfTheAltar.y),
                  PressCell(kSaveCell.x, kSaveCell.y), UntilCell(kSaveCell.x, kSaveCell.y)},
                 IntoTheForest(), {Reseed()}});
}

// The east edge into the forest, back to the village and out again, the
// gate's dialog and its ending.
std::vector<Step> AfterTheSave() {
  return Joined({IntoTheForest(), {Checkpoint("forest")}, BackInTheVillage(), {
      // The path is clear up to the gate.
      Press(kRight),
      Release(kRight, Screen::kEvent),
      // The clip's first picture shows above the dialog, over the back buffer.
      MoviePicture(Screen::kEvent),
      Checkpoint("gate", Screen::kEvent),
      FirstChoice(),
      Checkpoint("farewell", Screen::kEvent),
      Key(kReturn, Screen::kEvent),
      UntilPlace(wt::kTitleLocation),
      Frames(4),
      Checkpoint("ending"),
  }});
}

}  // namespace

std::vector<Step> ToTheFirstSave() {
  return Joined({Opening(), TheGuide(), ThePath(), TheGrove(), TheShopAndTheFight(), Save()});
}

// A save that was written says so; Return closes that word (and does nothing
// on the map when a fault kept the save from being written).
std::vector<Step> SaveAgain() { return {Menu(wt::kFileMenu, wt::kSaveMenuItem), Key(kReturn, Screen::kAny)}; }

// The purse filled by hand: the village offers nothing that changes the
// game without leaving the place the save returns to.
std::vector<Step> AwayFromTheSave() {
  return {Call([] { gPlayer->gold += 7; })};
}

std::vector<Step> OpenTheSave() {
  return {OpenFrom(kSaveFile), Menu(wt::kFileMenu, wt::kOpenMenuItem), UntilPlace(kSavedPlace)};
}

std::vector<Step> PlayedThrough() { return Joined({ToTheFirstSave(), AfterTheSave()}); }

// The quit question's second choice quits.
std::vector<Step> UpToTheSaveAndQuit() {
  return Joined({ToTheFirstSave(), {Key(wt::kQuitKey), Control(Screen::kEvent, kQuitChoice)}});
}

std::vector<Step> OpenedAndPlayedOn() {
  // The title's Open choice, clicked.
  const kqtest::TitleChoice& open = kqtest::SampleTitleChoices()[1];
  return Joined({{Frames(2), OpenFrom(kSaveFile), Click(open.x + 120, open.y + 20), UntilPlace(kSavedPlace),
                  Checkpoint("opened"), Reseed()},
                 AfterTheSave()});
}

std::string CheckpointAfterOpening(const std::string& name) { return name == "opened" ? "saved" : name; }

bool AmongTheVillagePeople(std::string_view checkpoint) {
  return checkpoint == "villager" || checkpoint == "dog" || checkpoint == "penniless" ||
         checkpoint == "potion dropped";
}

GameSnapshot WithoutThePeople(GameSnapshot snapshot) {
  snapshot = SavedPart(std::move(snapshot));
  snapshot.erase("cell");
  return snapshot;
}

std::string BeatenWolfGoneCharacters() { return std::string(wt::kVillager) + ", " + wt::kDog; }

std::string CellText(wt::Cell cell) { return std::to_string(cell.x) + "," + std::to_string(cell.y); }

const std::vector<CheckpointExpectation>& Checkpoints() {
  const std::string carried = std::string(wt::kGreatsword) + ", " + wt::kPotion;
  static const std::vector<CheckpointExpectation> table{
      {"title", {{"location", wt::kTitleLocation}, {"player", "no"}}},
      {"village",
       {{"location", wt::kVillageLocation}, {"name", kqtest::kSampleHeroName}, {"race", wt::kFirstRace},
        {"class", wt::kFirstClass}, {"level", "0"}, {"gold", "0"}, {"inventory", ""},
        {"cell", CellText(wt::kVillageStart)},
        {"map items", std::string(wt::kGreatsword) + ", " + wt::kPotion + ", " + wt::kGoldItem},
        {"map characters", std::string(wt::kVillager) + ", " + wt::kDog + ", " + wt::kWolf}}},
      {"keys", {{"location", wt::kVillageLocation}}},
      {"no spells", {{"class", wt::kFirstClass}, {"spells", ""}}},
      {"quit question", {{"location", wt::kVillageLocation}}},
      {"sword taken", {{"inventory", ""}}},
      {"potion taken", {{"inventory", wt::kGreatsword}}},
      {"picked up",
       {{"inventory", carried}, {"gold", std::to_string(wt::kGoldFound)}, {"map items", ""},
        {"global " + std::string(wt::kWellGlobal), ""}}},
      {"drunk", {{"global " + std::string(wt::kWellGlobal), wt::kWellDrank}}},
      {"altar", {{"global " + std::string(wt::kWellGlobal), wt::kWellDrank}, {"spells", wt::kLearnedSpell}}},
      {"cast", {{"spells", wt::kLearnedSpell}}},
      {"blessed", {{"spells", wt::kLearnedSpell}}},
      {"glow cast", {{"spells", std::string(wt::kLearnedSpell) + ", " + wt::kPluginSpell}}},
      {"shop",
       {{"location", wt::kShopLocation}, {"spells", std::string(wt::kLearnedSpell) + ", " + wt::kPluginSpell},
        {"global extras_seen", "grove"}, {"inventory", carried + ", " + kBoughtSword},
        {"gold", std::to_string(wt::kGoldFound - wt::kShopSwordPrice)}}},
      {"inventory", {{"location", wt::kVillageLocation}, {"worn", "-, Sword, -, -, -, -, -, -, -, -"}}},
      {"fought",
       {{"map dead", wt::kWolf}, {"map characters", std::string(wt::kVillager) + ", " + wt::kDog},
        {"level", std::to_string(wt::kLevelAfterFight)},
        {"experience", std::to_string(wt::kWolfExperience)}}},
      {"saved word", {{"location", wt::kVillageLocation}, {"cell", CellText(kSaveCell)}}},
      // The beaten wolf stays gone, in the game saved and in the game opened.
      {"saved", {{"location", wt::kVillageLocation}, {"cell", CellText(kSaveCell)},
                 {"map characters", BeatenWolfGoneCharacters()},
                 {"global " + std::string(wt::kWolfGlobal), wt::kWolfBeaten}}},
      // The right arrow is let go once the forest shows: held through the
      // map's loading, it takes the hero one cell on from the arrival.
      {"forest", {{"location", wt::kForestLocation}, {"cell", CellText({wt::kForestArrival.x + 1, wt::kForestArrival.y})},
                  {"level", std::to_string(wt::kLevelAfterFight)}}},
      // Back in the village each person answers; the shop's potion takes the
      // last gold, and the next buy finds the purse empty; the word of a
      // potion dropped shows while both are still carried, and one is gone
      // by the gate.
      {"villager", {{"location", wt::kVillageLocation}, {"global " + std::string(wt::kWolfGlobal), wt::kWolfBeaten}}},
      {"dog", {{"location", wt::kVillageLocation}}},
      {"penniless", {{"location", wt::kShopLocation}, {"gold", "0"}, {"inventory", carried + ", " + kBoughtSword + ", " + wt::kPotion}}},
      {"potion dropped",
       {{"location", wt::kVillageLocation}, {"gold", "0"}, {"inventory", carried + ", " + kBoughtSword + ", " + wt::kPotion}}},
      {"gate", {{"location", wt::kForestLocation}, {"cell", CellText(wt::kGateCell)},
                {"inventory", std::string(wt::kGreatsword) + ", " + kBoughtSword + ", " + wt::kPotion}}},
      {"farewell", {{"global " + std::string(wt::kEndingGlobal), wt::kEndingReached}}},
      {"ending",
       {{"location", wt::kTitleLocation}, {"player", "no"}, {"global " + std::string(wt::kEndingGlobal), wt::kEndingReached},
        {"global " + std::string(wt::kWellGlobal), wt::kWellDrank}}},
  };
  return table;
}

std::string GoldenName(std::string_view checkpoint) {
  std::string name = "playthrough_" + std::string(checkpoint) + ".png";
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
}

}  // namespace playtest
