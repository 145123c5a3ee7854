/*
 * Plays a table of steps against the running engine from a callback that re-arms itself on the
 * harness's frame counter. Each call of Pump looks at one step: Ready tells whether its screen and
 * condition hold, Carry then performs it, and otherwise the wait is counted until patience runs
 * out. Run merely turns the main loop and watches the flags Pump sets. File choosers are answered
 * from gAnswer, which all scripts of the process share, so scripts must live one after another,
 * not side by side.
 */
#include "tests/playthrough/play_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>
#include <typeinfo>

#include "core/locations/location.h"
#include "core/rules/character.h"
#include "host/host_media_player.h"
#include "host/host_test_hooks.h"
#include "host/host_view_layout.h"
#include "host/host_window.h"
#include "platform/files/plat_files.h"
#include "presentation/dialogs/character_dialogs.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/dialogs/scrolling_list.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/screens/character_creation_dialog.h"
#include "presentation/screens/event_dialog.h"
#include "presentation/screens/inventory_dialog.h"
#include "presentation/screens/race_class_dialog.h"
#include "presentation/screens/shop_dialog.h"
#include "presentation/screens/spell_book_dialog.h"
#include "presentation/screens/spell_learn_dialog.h"
#include "presentation/graphics/scene.h"
#include "presentation/media/movie_clip.h"
#include "world/map.h"

namespace playtest {

namespace {

// The chooser's scripted answer: a path, or empty for a cancel.
std::string gAnswer;

// The answer is not used up: each later chooser gets the same path until another step replaces it.
// strncpy leaves a path that fills the buffer without its terminator, hence the explicit zero; a
// longer path is cut to size - 1 characters.
PlatError ScriptedChooser(const PlatChooserRequest*, char* path, size_t size) {
  if (gAnswer.empty() || size == 0) return kPlatErrCancelled;
  std::strncpy(path, gAnswer.c_str(), size - 1);
  path[size - 1] = '\0';
  return kPlatErrNone;
}

// A null top casts to null, so the named screens fail without a dialog. Derived dialog classes
// match too, and kOtherDialog also accepts the dialogs that have a value of their own.
bool Shows(const Dialog* top, Screen screen) {
  switch (screen) {
    case Screen::kAny: return true;
    case Screen::kNoDialog: return top == nullptr;
    case Screen::kRace: return dynamic_cast<const RaceClassDialog*>(top) != nullptr;
    case Screen::kCreation: return dynamic_cast<const CharacterCreationDialog*>(top) != nullptr;
    case Screen::kNameEntry: return dynamic_cast<const NameEntryDialog*>(top) != nullptr;
    case Screen::kEvent: return dynamic_cast<const EventDialog*>(top) != nullptr;
    case Screen::kShop: return dynamic_cast<const ShopDialog*>(top) != nullptr;
    case Screen::kInventory: return dynamic_cast<const InventoryDialog*>(top) != nullptr;
    case Screen::kSpellBook: return dynamic_cast<const SpellBookDialog*>(top) != nullptr;
    case Screen::kSpellLearn: return dynamic_cast<const SpellLearnDialog*>(top) != nullptr;
    case Screen::kLevelUp: return dynamic_cast<const LevelUpDialog*>(top) != nullptr;
    case Screen::kOtherDialog: return top != nullptr;
  }
  return false;
}

// The cell alone is not enough: the sprite must also have stopped, or the next step would act in
// the middle of a move.
bool PlayerStillOn(int32_t x, int32_t y) {
  if (gPlayer == nullptr || gCurrentMap == nullptr) return false;
  int32_t px = -1, py = -1;
  gPlayer->GetTilePosition(px, py);
  return px == x && py == y && !gPlayer->IsSpriteInMotion();
}

// The living character of the current map of that definition's name.
const Character* FindLiving(std::string_view name) {
  if (gCurrentMap == nullptr) return nullptr;
  // The first living match in the map's order wins. With two foes of one name, a strike step goes
  // on to the second once the first is down, and ends when neither lives.
  for (const Character* c : gCurrentMap->characters) {
    if (c->definitionName == name && c->stamina > 0) return c;
  }
  return nullptr;
}

// The character of the current map of that definition's name, living or not,
// without case: a map whose entry took a character off by name holds its
// people's names in lower case.
const Character* FindPerson(std::string_view name) {
  if (gCurrentMap == nullptr) return nullptr;
  const auto same = [name](const std::string& other) {
    // The sizes are compared first because std::equal reads as many characters of name as other
    // has.
    return other.size() == name.size() &&
           std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  for (const Character* c : gCurrentMap->characters) {
    if (same(c->definitionName)) return c;
  }
  return nullptr;
}

std::string PlaceName() {
  const Location* place = GetCurrentLocation();
  return place != nullptr ? place->GetName() : std::string();
}

}  // namespace

// Clears the path an earlier script left, so a chooser opened before any SaveAs or OpenFrom step
// is cancelled. The first Pump is set for the current frame count; nothing is carried out until
// frames run.
PlayScript::PlayScript(kqtest::EngineHarness& harness, std::vector<Step> steps, std::string saveFolder,
                       CheckpointHandler checkpoint)
    : harness_(harness), steps_(std::move(steps)), saveFolder_(std::move(saveFolder)),
      checkpoint_(std::move(checkpoint)) {
  gAnswer.clear();
  PlatSetFileChooser(ScriptedChooser);
  harness_.AtFrame(harness_.FramesRun(), [this] { Pump(); });
}

// gAnswer keeps its value here; the next script's constructor clears it.
PlayScript::~PlayScript() { PlatSetFileChooser(nullptr); }

const std::string& PlayScript::LastChosenPath() const { return gAnswer; }

bool PlayScript::Run(int32_t frameLimit) {
  // The limit counts from this call: a script started at frame 5000 with a limit of 20000 may run
  // to frame 25000.
  const int32_t until = harness_.FramesRun() + frameLimit;
  while (!settled_ && !failed_ && harness_.LoopRunning() && harness_.FramesRun() < until) harness_.RunFrames(1);
  // Done is enough without settled_: when the last step quits the game, the loop ends before that
  // step's pause has passed, and the run still counts as complete.
  if (!Done() && !failed_) {
    Fail(harness_.LoopRunning() ? "the frame limit came first" : "the main loop ended first");
  }
  // A last step that fails inside Carry still advances next_, so Done alone would report success.
  return Done() && !failed_;
}

// Only looks, never acts. The screen is checked first, then the act's own condition; acts without
// one need just the screen. A strike is ready when nobody living bears the name, so a name the map
// does not hold passes at once.
bool PlayScript::Ready(const Step& step) const {
  if (!Shows(harness_.TopDialog(), step.screen)) return false;
  switch (step.act) {
    case Act::kUntilPlace: return PlaceName() == step.text;
    case Act::kUntilCell: return PlayerStillOn(step.x, step.y);
    case Act::kStrike: return FindLiving(step.text) == nullptr;
    case Act::kTalk: return harness_.TopDialog() != nullptr;
    default: return true;
  }
}

namespace {

// What an event dialog on top says, for a failure's message.
std::string DialogWords(const Dialog* top) {
  const auto* dialog = dynamic_cast<const EventDialog*>(top);
  const auto* text = dialog != nullptr ? dynamic_cast<const TextLabel*>(dialog->GetControl(0)) : nullptr;
  return text != nullptr ? ": \"" + text->GetText() + "\"" : "";
}

}  // namespace

// ADD_FAILURE does not leave the function, so callers must return by themselves. The step number
// counts from zero and is right for failures inside Carry too, since next_ moves on only
// afterwards.
void PlayScript::Fail(const std::string& why) {
  failed_ = true;
  const Dialog* top = harness_.TopDialog();
  int32_t x = -1, y = -1;
  if (gPlayer != nullptr) gPlayer->GetTilePosition(x, y);
  ADD_FAILURE() << "play-through step " << next_ << ": " << why << " (location \"" << PlaceName() << "\", cell "
                << x << "," << y << ", " << (top != nullptr ? typeid(*top).name() : "no dialog") << " on top"
                << DialogWords(top) << ")";
}

// The waiting acts have nothing left to do here, because Ready has already seen their condition
// met; the presses of kStrike and kTalk are made by Pump during the wait.
void PlayScript::Carry(const Step& step) {
  switch (step.act) {
    case Act::kFrames: break;
    case Act::kKey: harness_.HoldKey(step.code); break;
    case Act::kClick: harness_.PushClick(step.x, step.y); break;
    case Act::kControl: harness_.ClickControl(step.code); break;
    case Act::kListRow: ClickListRow(step.code, step.x); break;
    case Act::kSaveAs:
    // This only prepares the answer, so the step must stand before the one that opens the chooser.
    case Act::kOpenFrom: gAnswer = saveFolder_ + "/" + std::string(step.text); break;
    case Act::kCheckpoint: checkpoint_(step.text); break;
    case Act::kUntilPlace: break;
    case Act::kCall: step.call(); break;
    case Act::kPress: harness_.PushKey(step.code, true); break;
    case Act::kRelease: harness_.PushKey(step.code, false); break;
    case Act::kType: host::test::PushText(harness_.Window(), step.text); break;
    case Act::kListItem: ClickListItem(step.code, step.text); break;
    case Act::kPressCell: PressCell(step.x, step.y); break;
    case Act::kUntilCell: break;
    case Act::kStrike: break;
    case Act::kTalk: break;
    case Act::kMenu: harness_.ChooseMenuItem(static_cast<size_t>(step.code), static_cast<size_t>(step.x)); break;
    case Act::kMoviePicture: WaitForMoviePicture(); break;
  }
}

void PlayScript::ClickListRow(int32_t control, int32_t row) {
  const Dialog* top = harness_.TopDialog();
  const auto* list = top != nullptr ? dynamic_cast<const ScrollingList*>(top->GetControl(control)) : nullptr;
  if (list == nullptr) {
    Fail("control " + std::to_string(control) + " of the top dialog is no list");
    return;
  }
  const IntRect d = top->GetRect();
  const IntRect r = list->GetRect();
  // Aims 10 pixels inside the left edge and at the middle of the row. With the dialog at y 100,
  // the list at 40 in it and a pitch of 16, row 3 gives 100 + 40 + 48 + 8 = 196. Rows count from
  // the list's top edge.
  harness_.PushClick(d.x + r.x + 10, d.y + r.y + row * list->GetPitch() + list->GetPitch() / 2);
}

void PlayScript::ClickListItem(int32_t control, std::string_view text) {
  const Dialog* top = harness_.TopDialog();
  const auto* list = top != nullptr ? dynamic_cast<const ListBox*>(top->GetControl(control)) : nullptr;
  if (list == nullptr) {
    Fail("control " + std::to_string(control) + " of the top dialog is no list");
    return;
  }
  const std::vector<::ListItem>& items = list->GetItems();
  // The text must match exactly, and the first of equal texts is clicked; its index serves as the
  // row.
  for (size_t row = 0; row < items.size(); ++row) {
    if (items[row].text == text) {
      ClickListRow(control, static_cast<int32_t>(row));
      return;
    }
  }
  Fail("the list shows no \"" + std::string(text) + "\"");
}

void PlayScript::PressAt(int32_t viewX, int32_t viewY) {
  // Pressed for two frames: the map takes a button held down, not a click.
  const host::ViewLayout layout = host::GetViewLayout(harness_.Window());
  const host::Rect view = host::ViewRectInWindow(layout);
  // Whole window pixels per view pixel. A view 640 wide shown 1280 wide gives 2, so with the view
  // at (0, 40) the point (100, 50) lands on (200, 140).
  const int32_t scale = layout.viewWidth > 0 ? view.width / layout.viewWidth : 1;
  const int32_t wx = view.x + viewX * scale, wy = view.y + viewY * scale;
  const host::WindowId window = harness_.Window();
  host::test::PushMouseMotion(window, wx, wy);
  host::test::PushMouseButton(window, 1, true, 1, wx, wy);
  // The release comes before the next step, as PressCell's step pauses four frames, and before a
  // repeated strike ten frames on.
  harness_.AtFrame(harness_.FramesRun() + 2,
                   [window, wx, wy] { host::test::PushMouseButton(window, 1, false, 1, wx, wy); });
}

void PlayScript::PressCell(int32_t x, int32_t y) {
  const Map* map = gCurrentMap;
  if (map == nullptr) {
    Fail("no map to press a cell of");
    return;
  }
  // The map takes the pointer against the scene's scroll, as the frame drew it.
  const int32_t scrollX = gSceneInstance != nullptr ? gSceneInstance->scrollX : map->scrollX;
  const int32_t scrollY = gSceneInstance != nullptr ? gSceneInstance->scrollY : map->scrollY;
  // The middle of the cell, moved back by the scroll: with the view at 8, cells 32 wide and a
  // scroll of 64, cell 5 gives 8 + 160 + 16 - 64 = 120.
  PressAt(map->viewRect.x + x * map->cellWidth + map->cellWidth / 2 - scrollX,
          map->viewRect.y + y * map->cellHeight + map->cellHeight / 2 - scrollY);
}

void PlayScript::StrikeAt(std::string_view character) {
  const Character* foe = FindLiving(character);
  // No failure, unlike in PressPerson: a foe that is gone is what the strike step waits for.
  if (foe == nullptr) return;
  int32_t x = 0, y = 0;
  foe->GetTilePosition(x, y);
  PressCell(x, y);
}

void PlayScript::PressPerson(std::string_view person) {
  const Character* who = FindPerson(person);
  if (who == nullptr) {
    Fail("the map holds no " + std::string(person));
    return;
  }
  int32_t x = 0, y = 0;
  who->GetTilePosition(x, y);
  PressCell(x, y);
}

void PlayScript::WaitForMoviePicture() {
  // The decoder works on a thread of its own at its own pace; the picture due
  // by the virtual clock is the same whenever it comes, since that clock
  // stands still here.
  MovieClip* clip = gCurrentMovie;
  if (clip == nullptr || clip->movie == nullptr) {
    Fail("no movie is current");
    return;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMovieDecodeMs);
  // Sleeping between looks leaves the decoder's thread time to work, while the deadline keeps a
  // silent decoder from hanging the test.
  while (clip->movie->CurrentFrame() == nullptr) {
    if (std::chrono::steady_clock::now() > until) {
      Fail("the movie's decoder gave no picture");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void PlayScript::Pump() {
  if (failed_) return;
  // Reached one pause after the last step. No further call is set, which ends the chain.
  if (Done()) {
    settled_ = true;
    return;
  }
  const Step& step = steps_[next_];
  int32_t pause = 1;
  if (Ready(step)) {
    Carry(step);
    // At least one frame passes even for a count of zero, so two steps never share a call.
    pause = step.count > 0 ? step.count : 1;
    ++next_;
    waited_ = 0;
  } else if (++waited_ > (step.act == Act::kStrike ? kFightPatience : kScriptPatience)) {
    // Unready looks come one frame apart, so an ordinary step fails at its 601st and a strike at
    // its 1801st.
    Fail(step.act == Act::kStrike ? "the fight did not end" : "the screen or place it waits for did not come");
    return;
  } else if (step.act == Act::kStrike && waited_ % kStrikeEvery == 1 && harness_.TopDialog() == nullptr) {
    // Pressed at waits 1, 11, 21 and so on, at the foe's cell of that moment.
    StrikeAt(step.text);
  } else if (step.act == Act::kTalk && waited_ % kStrikeEvery == 1) {
    // Pressed again while no word has come: the person may have moved.
    PressPerson(step.text);
  }
  harness_.AtFrame(harness_.FramesRun() + pause, [this] { Pump(); });
}

}  // namespace playtest
