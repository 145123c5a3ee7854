#include "tests/playthrough/play_script.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/locations/location.h"
#include "platform/files/plat_files.h"
#include "presentation/dialogs/character_dialogs.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/dialogs/scrolling_list.h"
#include "presentation/screens/character_creation_dialog.h"
#include "presentation/screens/event_dialog.h"
#include "presentation/screens/inventory_dialog.h"
#include "presentation/screens/race_class_dialog.h"
#include "presentation/screens/shop_dialog.h"
#include "presentation/screens/spell_book_dialog.h"
#include "presentation/screens/spell_learn_dialog.h"

namespace playtest {

namespace {

// The chooser's scripted answer: a path, or empty for a cancel.
std::string gAnswer;

PlatError ScriptedChooser(const PlatChooserRequest*, char* path, size_t size) {
  if (gAnswer.empty() || size == 0) return kPlatErrCancelled;
  std::strncpy(path, gAnswer.c_str(), size - 1);
  path[size - 1] = '\0';
  return kPlatErrNone;
}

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

std::string PlaceName() {
  const Location* place = GetCurrentLocation();
  return place != nullptr ? place->GetName() : std::string();
}

}  // namespace

PlayScript::PlayScript(kqtest::EngineHarness& harness, std::vector<Step> steps, std::string saveFolder,
                       CheckpointHandler checkpoint)
    : harness_(harness), steps_(std::move(steps)), saveFolder_(std::move(saveFolder)),
      checkpoint_(std::move(checkpoint)) {
  gAnswer.clear();
  PlatSetFileChooser(ScriptedChooser);
  harness_.AtFrame(harness_.FramesRun(), [this] { Pump(); });
}

PlayScript::~PlayScript() { PlatSetFileChooser(nullptr); }

const std::string& PlayScript::LastChosenPath() const { return gAnswer; }

bool PlayScript::Run(int32_t frameLimit) {
  const int32_t until = harness_.FramesRun() + frameLimit;
  while (!settled_ && !failed_ && harness_.LoopRunning() && harness_.FramesRun() < until) harness_.RunFrames(1);
  if (!Done() && !failed_) {
    Fail(harness_.LoopRunning() ? "the frame limit came first" : "the main loop ended first");
  }
  return Done() && !failed_;
}

bool PlayScript::Ready(const Step& step) const {
  if (!Shows(harness_.TopDialog(), step.screen)) return false;
  return step.act != Act::kUntilPlace || PlaceName() == step.text;
}

void PlayScript::Fail(const std::string& why) {
  failed_ = true;
  ADD_FAILURE() << "play-through step " << next_ << ": " << why << " (location \"" << PlaceName() << "\", "
                << (harness_.TopDialog() != nullptr ? "a dialog" : "no dialog") << " on top)";
}

void PlayScript::Carry(const Step& step) {
  switch (step.act) {
    case Act::kFrames: break;
    case Act::kKey: harness_.HoldKey(step.code); break;
    case Act::kClick: harness_.PushClick(step.x, step.y); break;
    case Act::kControl: harness_.ClickControl(step.code); break;
    case Act::kListRow: ClickListRow(step.code, step.x); break;
    case Act::kSaveAs:
    case Act::kOpenFrom: gAnswer = saveFolder_ + "/" + std::string(step.text); break;
    case Act::kCheckpoint: checkpoint_(step.text); break;
    case Act::kUntilPlace: break;
    case Act::kCall: step.call(); break;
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
  harness_.PushClick(d.x + r.x + 10, d.y + r.y + row * list->GetPitch() + list->GetPitch() / 2);
}

void PlayScript::Pump() {
  if (failed_) return;
  if (Done()) {
    settled_ = true;
    return;
  }
  const Step& step = steps_[next_];
  int32_t pause = 1;
  if (Ready(step)) {
    Carry(step);
    pause = step.count > 0 ? step.count : 1;
    ++next_;
    waited_ = 0;
  } else if (++waited_ > kScriptPatience) {
    Fail("the screen or place it waits for did not come");
    return;
  }
  harness_.AtFrame(harness_.FramesRun() + pause, [this] { Pump(); });
}

}  // namespace playtest
