#pragma once
// A play-through written as a table of steps, carried out frame by frame on
// an engine harness: through the main loop's frames and the frames that modal
// dialogs run inside them alike.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/fixtures/engine_harness.h"

namespace playtest {

// What a step waits for on top of the dialog stack before it acts.
enum class Screen : uint8_t {
  kAny,         // acts at once, whatever is shown
  kNoDialog,    // no dialog is open (the main loop's own frames)
  kRace,        // the race or the class choice
  kCreation,    // the character creation screen
  kNameEntry,
  kEvent,       // an event dialog
  kShop,
  kInventory,
  kSpellBook,
  kSpellLearn,
  kLevelUp,
  kOtherDialog, // any dialog at all
};

enum class Act : uint8_t {
  kFrames,      // lets `count` frames pass
  kKey,         // presses the key `code` and releases it two frames later
  kClick,       // clicks the view's point (x, y)
  kControl,     // clicks control `code` of the top dialog
  kListRow,     // clicks row `x` of the list that is control `code` of the top dialog
  kSaveAs,      // the save chooser's next answer is the file `text` in the save folder
  kOpenFrom,    // the open chooser's next answer is the file `text`
  kCheckpoint,  // compares the frame and the state with checkpoint `text`
  kUntilPlace,  // waits until the current location is `text`
  kCall,        // calls `call` (checks and faults of the test's own)
  kPress,       // puts the key `code` down (it stays down)
  kRelease,     // lets the key `code` go
  kType,        // types the text `text` into the focused field
  kListItem,    // clicks the row of the list (control `code`) whose text is `text`
  kPressCell,   // presses the mouse button over the map's cell (x, y) for two frames
  kUntilCell,   // waits until the player stands still on the map's cell (x, y)
  kStrike,      // presses the button over the character `text` until it is down
  kMenu,        // chooses item `x` of the menu `code` in the menu strip
  kMoviePicture,  // waits in real time (the virtual clock stands still) for the current movie's picture
  kTalk,        // presses the person `text` where it stands, again while no dialog shows, until one opens
};

struct Step {
  Act act;
  Screen screen = Screen::kAny;
  int32_t code = 0;
  int32_t x = 0;
  int32_t y = 0;
  std::string_view text;
  int32_t count = 4;  // frames to let pass after the step
  std::function<void()> call = {};
};

// The rows of a script.
inline Step Frames(int32_t n) { return Step{Act::kFrames, Screen::kAny, 0, 0, 0, {}, n}; }
inline Step Key(int32_t code, Screen on = Screen::kNoDialog) { return Step{Act::kKey, on, code, 0, 0, {}, 4}; }
inline Step Click(int32_t x, int32_t y, Screen on = Screen::kNoDialog) {
  return Step{Act::kClick, on, 0, x, y, {}, 4};
}
inline Step Control(Screen on, int32_t index) { return Step{Act::kControl, on, index, 0, 0, {}, 4}; }
inline Step ListRow(Screen on, int32_t control, int32_t row) {
  return Step{Act::kListRow, on, control, row, 0, {}, 4};
}
inline Step SaveAs(std::string_view file) { return Step{Act::kSaveAs, Screen::kAny, 0, 0, 0, file, 1}; }
inline Step OpenFrom(std::string_view file) { return Step{Act::kOpenFrom, Screen::kAny, 0, 0, 0, file, 1}; }
inline Step Checkpoint(std::string_view name, Screen on = Screen::kNoDialog) {
  return Step{Act::kCheckpoint, on, 0, 0, 0, name, 1};
}
inline Step Call(std::function<void()> call, Screen on = Screen::kAny) {
  return Step{Act::kCall, on, 0, 0, 0, {}, 1, std::move(call)};
}
inline Step Press(int32_t code, Screen on = Screen::kNoDialog) { return Step{Act::kPress, on, code, 0, 0, {}, 1}; }
inline Step Release(int32_t code, Screen on = Screen::kNoDialog) {
  return Step{Act::kRelease, on, code, 0, 0, {}, 2};
}
inline Step Type(std::string_view text, Screen on) { return Step{Act::kType, on, 0, 0, 0, text, 3}; }
inline Step ListRowNamed(Screen on, int32_t control, std::string_view text) {
  return Step{Act::kListItem, on, control, 0, 0, text, 4};
}
inline Step PressCell(int32_t x, int32_t y) { return Step{Act::kPressCell, Screen::kNoDialog, 0, x, y, {}, 4}; }
inline Step UntilCell(int32_t x, int32_t y) { return Step{Act::kUntilCell, Screen::kAny, 0, x, y, {}, 1}; }
inline Step Strike(std::string_view character) { return Step{Act::kStrike, Screen::kAny, 0, 0, 0, character, 4}; }
inline Step TalkTo(std::string_view person) { return Step{Act::kTalk, Screen::kAny, 0, 0, 0, person, 4}; }
inline Step Menu(int32_t menu, int32_t item) { return Step{Act::kMenu, Screen::kNoDialog, menu, item, 0, {}, 8}; }
inline Step MoviePicture(Screen on) { return Step{Act::kMoviePicture, on, 0, 0, 0, {}, 2}; }
inline Step UntilPlace(std::string_view place) {
  return Step{Act::kUntilPlace, Screen::kNoDialog, 0, 0, 0, place, 1};
}

// Carries out the steps in order; a step whose screen or place does not come
// within `patience` frames fails the run, which then stops.
class PlayScript {
 public:
  using CheckpointHandler = std::function<void(std::string_view name)>;
  PlayScript(kqtest::EngineHarness& harness, std::vector<Step> steps, std::string saveFolder,
             CheckpointHandler checkpoint);
  ~PlayScript();
  PlayScript(const PlayScript&) = delete;
  PlayScript& operator=(const PlayScript&) = delete;

  // Runs the main loop until every step is done, the loop ends or the frame
  // limit is reached; true when every step was done.
  bool Run(int32_t frameLimit);
  // Every step was carried out.
  bool Done() const { return next_ >= steps_.size(); }
  bool Failed() const { return failed_; }
  size_t StepsDone() const { return next_; }

  // The file the scripted chooser last answered with.
  const std::string& LastChosenPath() const;

 private:
  void Pump();
  bool Ready(const Step& step) const;
  void Carry(const Step& step);
  void ClickListRow(int32_t control, int32_t row);
  void ClickListItem(int32_t control, std::string_view text);
  void PressAt(int32_t viewX, int32_t viewY);
  void PressCell(int32_t x, int32_t y);
  void StrikeAt(std::string_view character);
  void PressPerson(std::string_view person);
  void WaitForMoviePicture();
  void Fail(const std::string& why);

  kqtest::EngineHarness& harness_;
  std::vector<Step> steps_;
  std::string saveFolder_;
  CheckpointHandler checkpoint_;
  size_t next_ = 0;
  bool settled_ = false;  // the frames after the last step have passed
  int32_t waited_ = 0;
  bool failed_ = false;
};

// The frames a step waits for its screen or place before the run fails; a
// fight may last longer.
inline constexpr int32_t kScriptPatience = 600;
inline constexpr int32_t kFightPatience = 1800;
// A strike is pressed again every so many frames while the fight goes on,
// and a person while no word has come.
inline constexpr int32_t kStrikeEvery = 10;
// How long a movie's decoder may take for its first picture, in real time.
inline constexpr int32_t kMovieDecodeMs = 10000;

}  // namespace playtest
