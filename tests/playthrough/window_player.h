#pragma once
// `kq` run as its own program, and a player at its window: steps of the
// window's play carried out through the X server, each waiting on what the
// window shows (with a generous patience, so a loaded machine only slows it).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_remote_desktop.h"
#include "tests/playthrough/window_play.h"

namespace playtest::window {

// How long one wait for the window may take before the step fails.
inline constexpr auto kPatience = std::chrono::seconds(30);

// A running `kq` started from its folder with its own preference and save
// folders, stopped when the object goes if it has not ended.
class Program {
 public:
  explicit Program(const std::string& folder);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return pid_ > 0; }
  // Asks for a quit as the desktop's session end would.
  void Terminate();
  bool Ended();
  // Waits for the end; false when it did not come in time.
  bool WaitForEnd();
  int ExitCode() const;

 private:
  pid_t pid_ = 0;
  int status_ = 0;
  bool ended_ = false;
};

enum class Screen : uint8_t { kWindowed, kFullScreen };

class Player {
 public:
  Player(host::remote::Desktop& desktop, uint64_t window, Program& program, Screen screen);

  // Carries the step out; empty when done, else what went wrong.
  std::string Carry(const Step& step);

  // The bounding box, in view pixels, of the view's pixels of one colour.
  struct Box {
    int32_t left = 0, top = 0, right = -1, bottom = -1;  // inclusive
    int32_t count = 0;
    int32_t Width() const { return right - left + 1; }
    int32_t Height() const { return bottom - top + 1; }
  };

 private:
  struct Shot {
    std::vector<uint8_t> bgr;
    int32_t width = 0;
    int32_t height = 0;
    host::Rect view;  // where the view lies in the window
  };
  bool Take(Shot& shot);
  std::string See(const Step& step, bool same);
  std::string ClickDialog(const Step& step);
  std::string ClickView(const Step& step);
  // The party's figure (its box in the shot) and the map's trees are drawn
  // as when the party stands on the cell.
  bool PartyOn(const Shot& shot, const Box& party, Place map, kqtest::walkthrough::Cell cell) const;
  // Waits until the party stands still on the cell; then it is known to be there.
  bool WaitUntilOn(Place map, kqtest::walkthrough::Cell cell, std::chrono::steady_clock::duration patience,
                   Shot& shot);
  std::string StandOn(Place map, kqtest::walkthrough::Cell cell);
  std::string WalkTo(const Step& step);
  std::string PressCell(Place map, kqtest::walkthrough::Cell cell);
  std::string PressThing(const Step& step);
  std::string FindParty(Place map);
  std::string PressKey(std::string_view key);
  std::string Ended();
  // Presses the left button over the view's point long enough for the map,
  // which takes a button held down rather than a click.
  bool PressAt(const host::Rect& view, int32_t x, int32_t y);
  // The view's point where a map cell's centre is drawn while the party
  // stands on `party`.
  void CellPoint(Place map, kqtest::walkthrough::Cell party, kqtest::walkthrough::Cell cell, int32_t& x,
                 int32_t& y) const;
  // The picture kept beside the build for a look at a failed wait.
  std::string Keep(const Shot& shot, std::string_view why);

  host::remote::Desktop& desktop_;
  uint64_t window_;
  Program& program_;
  Screen screen_;
  Place map_ = Place::kVillage;
  kqtest::walkthrough::Cell party_{};
  int32_t kept_ = 0;
};

}  // namespace playtest::window
