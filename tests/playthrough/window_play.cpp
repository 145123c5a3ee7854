#include "tests/playthrough/window_play.h"

#include "tests/fixtures/sample_pictures.h"
#include "tests/fixtures/sample_world.h"
#include "tests/fixtures/screen_layouts.h"

namespace playtest::window {

namespace {

namespace wt = kqtest::walkthrough;
using wt::Cell;

// The parts of the golden frames a step waits for, in view pixels: an event
// dialog, the gate's (placed lower), the level-up notice, the spell book's
// spells, the shop, the shop's two lists' buttons, the inventory's Close
// button, its items and worn things, and the creation screen's buttons (its
// values are rolled). A button with the focus shows its label in bold.
constexpr host::Rect kWholeView{};
constexpr host::Rect kEventDialog{70, 148, 500, 183};
constexpr host::Rect kGateDialog{70, 192, 500, 183};
constexpr host::Rect kLevelUpNotice{170, 185, 300, 110};
constexpr host::Rect kBookSpells{110, 90, 420, 100};
constexpr host::Rect kShop{40, 40, 560, 400};
constexpr host::Rect kShopTabs{275, 45, 200, 35};
constexpr host::Rect kInventoryClose{495, 395, 90, 35};
constexpr host::Rect kInventoryItems{40, 40, 560, 135};
constexpr host::Rect kCreationButtons{40, 400, 560, 40};

// The rows the lists show their entries in: the shop's Potion above its
// Sword; the carried Potion and Greatsword above the bought Sword.
constexpr int32_t kShopSwordRow = 1;
constexpr int32_t kInventorySwordRow = 2;
constexpr int32_t kBlessRow = 0;
constexpr int32_t kGlowRow = 1;
// The class choice lists A to Z: the Fighter above the Mage.
constexpr int32_t kFighterRow = 0;

Step See(std::string_view checkpoint, host::Rect region = kWholeView) {
  return Step{Act::kSee, checkpoint, region};
}
Step SeeNoMore(std::string_view checkpoint, host::Rect region) { return Step{Act::kSeeNoMore, checkpoint, region}; }
Step Key(std::string_view key) { return Step{Act::kKey, key}; }
Step Hold(std::string_view key) { return Step{Act::kHold, key}; }
Step LetGo(std::string_view key) { return Step{Act::kLetGo, key}; }
Step ClickArea(int32_t layout, std::string_view area) { return Step{Act::kClickArea, {}, {}, layout, area}; }
Step ClickRow(int32_t layout, std::string_view area, int32_t row) {
  return Step{Act::kClickRow, {}, {}, layout, area, row};
}
Step StandOn(Place map, Cell cell) { return Step{Act::kStandOn, {}, {}, -1, {}, 0, map, cell}; }
Step WalkTo(Place map, Cell cell) {
  return Step{Act::kWalkTo, {}, {}, -1, {}, 0, map, cell, Thing::kDoor, map, cell};
}
// A walk onto a cell on the map's edge, whose exit leads to `next`.
Step WalkOut(Place map, Cell cell, Place next, Cell arrival) {
  return Step{Act::kWalkTo, {}, {}, -1, {}, 0, map, cell, Thing::kDoor, next, arrival};
}
// A click on the centre of one of the title's choices.
Step ClickTitleChoice(size_t choice) {
  const kqtest::TitleChoice& c = kqtest::SampleTitleChoices()[choice];
  return Step{Act::kClickView, {}, {}, -1, {}, 0, Place::kVillage, Cell{c.x + 120, c.y + 20}};
}
// A click on the centre of the square's way back to the forest.
Step ClickSquareWayBack() {
  const kqtest::SquareButton& b = kqtest::kSquareWayBack;
  return Step{Act::kClickView, {}, {}, -1, {}, 0, Place::kForest, Cell{b.x + b.width / 2, b.y + b.height / 2}};
}
Step PressCell(Place map, Cell cell) { return Step{Act::kPressCell, {}, {}, -1, {}, 0, map, cell}; }
Step PressThing(Thing thing, std::string_view checkpoint, host::Rect region) {
  return Step{Act::kPressThing, checkpoint, region, -1, {}, 0, Place::kVillage, {}, thing};
}
Step FindParty(Place map) { return Step{Act::kFindParty, {}, {}, -1, {}, 0, map}; }
Step Ended() { return Step{Act::kEnded}; }

void Append(std::vector<Step>& to, std::initializer_list<Step> steps) { to.insert(to.end(), steps); }

// Along the village path by the held arrow, which picks up what lies on it
// (the sword and the potion each say what they are for; Return closes the
// word), to the well, whose first choice (clicked) drinks, and the altar,
// which teaches the spell the book then casts; the plugin's grove teaches
// its own. Return takes an event dialog's first choice, which has the focus.
void ThePath(std::vector<Step>& steps) {
  Append(steps, {
                    Hold("Right"),
                    See("sword taken", kEventDialog),
                    LetGo("Right"),
                    Key("Return"),
                    SeeNoMore("sword taken", kEventDialog),
                    Hold("Right"),
                    See("potion taken", kEventDialog),
                    LetGo("Right"),
                    Key("Return"),
                    SeeNoMore("potion taken", kEventDialog),
                    Hold("Right"),
                    See("well", kEventDialog),
                    LetGo("Right"),
                    ClickArea(kqtest::kEventLayout, "choice 1"),
                    See("drunk", kEventDialog),
                    Key("Return"),
                    SeeNoMore("drunk", kEventDialog),
                    StandOn(Place::kVillage, wt::kWellCell),
                    Hold("Right"),
                    See("altar", kEventDialog),
                    LetGo("Right"),
                    Key("Return"),
                    StandOn(Place::kVillage, wt::kAltarCell),
                    Key(std::string_view(&wt::kSpellBookKey, 1)),
                    ClickRow(kqtest::kSpellBookLayout, "spells", kBlessRow),
                    See("book", kBookSpells),
                    ClickArea(kqtest::kSpellBookLayout, "cast"),
                    See("cast", kEventDialog),
                    Key("Return"),
                    SeeNoMore("cast", kEventDialog),
                    StandOn(Place::kVillage, wt::kAltarCell),
                    Key(std::string_view(&wt::kGroveKey, 1)),
                    See("grove", kEventDialog),
                    Key("Return"),
                    StandOn(Place::kVillage, wt::kAltarCell),
                    // The grove's glow, below the blessing in the book, cast.
                    Key(std::string_view(&wt::kSpellBookKey, 1)),
                    ClickRow(kqtest::kSpellBookLayout, "spells", kGlowRow),
                    ClickArea(kqtest::kSpellBookLayout, "cast"),
                    See("glow cast", kEventDialog),
                    Key("Return"),
                    SeeNoMore("glow cast", kEventDialog),
                    StandOn(Place::kVillage, wt::kAltarCell),
                });
}

// The door opens the shop, where the sword is bought; the inventory puts it
// in hand; the wolf is fought down, worth two levels and a notice for each.
void TheShopAndTheFight(std::vector<Step>& steps) {
  Append(steps, {
                    PressThing(Thing::kDoor, "shop", kShopTabs),
                    ClickRow(kqtest::kShopLayout, "items", kShopSwordRow),
                    ClickArea(kqtest::kShopLayout, "trade"),
                    See("shop", kShop),
                    ClickArea(kqtest::kShopLayout, "leave"),
                    // The click on the door walks the party toward it too.
                    FindParty(Place::kVillage),
                    Key("i"),
                    See("inventory", kInventoryClose),
                    ClickRow(kqtest::kInventoryLayout, "items", kInventorySwordRow),
                    ClickArea(kqtest::kInventoryLayout, "use"),
                    See("inventory", kInventoryItems),
                    ClickArea(kqtest::kInventoryLayout, "close"),
                    FindParty(Place::kVillage),
                    // Around the altar (the click on the door may have taken a
                    // step toward the house) toward the wolf, which comes to fight.
                    WalkTo(Place::kVillage, Cell{15, 9}),
                    WalkTo(Place::kVillage, Cell{14, 12}),
                    PressCell(Place::kVillage, Cell{wt::kWolfCell.x - 2, wt::kWolfCell.y - 1}),
                    PressThing(Thing::kWolf, "level up", kLevelUpNotice),
                    Key("Return"),
                    SeeNoMore("level up", kLevelUpNotice),
                    Key("Return"),
                });
}

// Out by the path's east end into the forest, down to the square and back,
// round the tree on its path in
// legs that stay inside the view, onto the gate, whose first choice rests:
// the farewell, and the title comes back, whose Quit choice (clicked) ends
// the program.
void TheForest(std::vector<Step>& steps) {
  const int32_t row = wt::kPathRow;
  Append(steps, {
                    FindParty(Place::kVillage),
                    WalkTo(Place::kVillage, Cell{wt::kVillageWidth - 4, row}),
                    WalkOut(Place::kVillage, Cell{wt::kVillageWidth - 1, row}, Place::kForest, wt::kForestArrival),
                    // Down to the bottom edge and onto the square, whose way
                    // back lands one cell inside the edge; a click along that
                    // row walks there and stays in the forest.
                    WalkTo(Place::kForest, Cell{4, row + 4}),
                    WalkTo(Place::kForest, Cell{4, kqtest::kForestHeight - 2}),
                    PressCell(Place::kForest, Cell{4, kqtest::kForestHeight - 1}),
                    See("square"),
                    ClickSquareWayBack(),
                    StandOn(Place::kForest, Cell{4, kqtest::kForestHeight - 2}),
                    WalkTo(Place::kForest, Cell{9, kqtest::kForestHeight - 2}),
                    WalkTo(Place::kForest, Cell{17, row + 1}),
                    WalkTo(Place::kForest, Cell{wt::kGateCell.x - 2, row + 1}),
                    WalkTo(Place::kForest, Cell{wt::kGateCell.x - 1, row}),
                    Hold("Right"),
                    See("gate", kGateDialog),
                    LetGo("Right"),
                    Key("Return"),
                    See("farewell", kEventDialog),
                    Key("Return"),
                    See("ending"),
                    ClickTitleChoice(2),
                    Ended(),
                });
}

}  // namespace

MapShape ShapeOf(Place map) {
  return map == Place::kVillage ? MapShape{wt::kVillageWidth, wt::kVillageHeight}
                                : MapShape{kqtest::kForestWidth, kqtest::kForestHeight};
}

std::vector<Step> TheOpening() {
  return {
      See("title"),
      ClickTitleChoice(0),
      See("name"),
      Key("a"), Key("d"), Key("a"), Key("Return"),
      See("race"),
      ClickArea(kqtest::kRaceLayout, "ok"),
      See("class"),
      ClickRow(kqtest::kClassLayout, "names", kFighterRow),
      ClickArea(kqtest::kClassLayout, "ok"),
      See("creation", kCreationButtons),
      ClickArea(kqtest::kSheetLayout, "ok"),
      StandOn(Place::kVillage, wt::kVillageStart),
  };
}

std::vector<Step> TheOpeningAndCtrlQ() {
  std::vector<Step> steps = TheOpening();
  // 'q' asks, and Return takes its first choice: the game plays on.
  Append(steps, {Key("q"), See("quit question", kEventDialog), Key("Return"),
                 SeeNoMore("quit question", kEventDialog), StandOn(Place::kVillage, wt::kVillageStart)});
  // Ctrl+Q closes the game whatever is answered: it offers a save first;
  // closing without one ends the program.
  Append(steps, {Hold("Control_L"), Key("q"), LetGo("Control_L"), See("closing question", kEventDialog),
                 ClickArea(kqtest::kEventLayout, "choice 2"), Ended()});
  return steps;
}

std::vector<Step> TheWholeGame() {
  std::vector<Step> steps = TheOpening();
  ThePath(steps);
  TheShopAndTheFight(steps);
  TheForest(steps);
  return steps;
}

}  // namespace playtest::window
