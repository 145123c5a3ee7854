#include "tests/playthrough/window_player.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "host/host_view_layout.h"
#include "tests/fixtures/golden_frames.h"
#include "tests/fixtures/sample_figures.h"
#include "tests/fixtures/sample_village.h"
#include "tests/fixtures/sample_world.h"
#include "tests/fixtures/screen_layouts.h"
#include "tests/fixtures/test_paths.h"
#include "tests/fixtures/world_builder.h"
#include "tests/playthrough/sample_play.h"

extern char** environ;

namespace playtest::window {

namespace {

using Clock = std::chrono::steady_clock;
using kqtest::walkthrough::Cell;

constexpr int32_t kViewWidth = 640;
constexpr int32_t kViewHeight = 480;
constexpr int32_t kCellSize = 32;
constexpr auto kPoll = std::chrono::milliseconds(50);
// A press on the map is held this long: past one frame, so that the map
// sees the button down, but not much longer, since the map keeps walking the
// party toward whatever cell lies under the pointer while the view scrolls.
constexpr auto kMapPress = std::chrono::milliseconds(40);
// A click on a dialog and a key are held this long.
constexpr auto kDialogPress = std::chrono::milliseconds(150);
// A walk whose party has not left its cell by then is pressed for again.
constexpr auto kWalkRepress = std::chrono::milliseconds(1500);
// A thing is pressed again so often until what it brings shows: the wolf
// while the fight goes on, the door while its click went astray.
constexpr auto kPressAgain = std::chrono::milliseconds(400);

// The sample's pictures of one colour: the party's figure, the wolf's body,
// the house's door, and the trunk of every tree.
struct Colour {
  uint8_t red, green, blue;
};
constexpr Colour kPartyColour{kqtest::kHeroTunicColour.red, kqtest::kHeroTunicColour.green,
                              kqtest::kHeroTunicColour.blue};
constexpr int32_t kPartyWidth = kqtest::kHeroTunicWidth;
constexpr int32_t kPartyHeight = kqtest::kHeroTunicHeight;
constexpr Colour kWolfColour{kqtest::kWolfFurColour.red, kqtest::kWolfFurColour.green, kqtest::kWolfFurColour.blue};
constexpr Colour kDoorColour{110, 60, 20};
constexpr int32_t kDoorSpot = 6;
constexpr Colour kTrunkColour{110, 70, 30};
// A point of a tree's trunk, from the corner of its picture.
constexpr int32_t kTrunkX = 11;
constexpr int32_t kTrunkY = 35;
// The party stands still when it is seen on its cell in so many pictures in a row.
constexpr int32_t kStillPictures = 3;

bool Is(const std::vector<uint8_t>& bgr, size_t at, Colour c) {
  return bgr[at] == c.blue && bgr[at + 1] == c.green && bgr[at + 2] == c.red;
}

using Box = Player::Box;

Box FindColour(const std::vector<uint8_t>& bgr, int32_t width, const host::Rect& view, int32_t scale, Colour c) {
  Box box{kViewWidth, kViewHeight, -1, -1, 0};
  for (int32_t y = 0; y < kViewHeight; ++y) {
    for (int32_t x = 0; x < kViewWidth; ++x) {
      const size_t at = (static_cast<size_t>(view.y + y * scale) * static_cast<size_t>(width) +
                         static_cast<size_t>(view.x + x * scale)) * 3;
      if (!Is(bgr, at, c)) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x);
      box.bottom = std::max(box.bottom, y);
      ++box.count;
    }
  }
  return box;
}

// How far the view is scrolled along one axis while the party stands on
// cell `at`: its centre in the middle, held inside the map.
int32_t ScrollFor(int32_t at, int32_t cells, int32_t viewSize) {
  const int32_t wanted = at * kCellSize + kCellSize / 2 - viewSize / 2;
  return std::clamp(wanted, 0, std::max(0, cells * kCellSize - 1 - viewSize));
}

// What differs between the view inside `region` (view pixels; empty: the
// whole view) and the golden frame there; empty when every pixel is equal.
std::string ViewDifference(const std::vector<uint8_t>& shot, int32_t width, const host::Rect& view,
                           const screentest::Frame& golden, host::Rect region) {
  if (region.width <= 0 || region.height <= 0) region = host::Rect{0, 0, golden.width, golden.height};
  const int32_t scale = view.width / golden.width;
  size_t differing = 0;
  int32_t firstX = -1, firstY = -1;
  for (int32_t y = region.y * scale; y < (region.y + region.height) * scale; ++y) {
    for (int32_t x = region.x * scale; x < (region.x + region.width) * scale; ++x) {
      const size_t s =
          (static_cast<size_t>(view.y + y) * static_cast<size_t>(width) + static_cast<size_t>(view.x + x)) * 3;
      const size_t g =
          (static_cast<size_t>(y / scale) * static_cast<size_t>(golden.width) + static_cast<size_t>(x / scale)) * 3;
      if (shot[s] != golden.bgr[g] || shot[s + 1] != golden.bgr[g + 1] || shot[s + 2] != golden.bgr[g + 2]) {
        if (differing++ == 0) {
          firstX = x / scale;
          firstY = y / scale;
        }
      }
    }
  }
  if (differing == 0) return "";
  std::ostringstream out;
  out << differing << " pixels differ, the first at (" << firstX << ", " << firstY << ") of the view";
  return out.str();
}

std::string CellText(Cell cell) { return "(" + std::to_string(cell.x) + ", " + std::to_string(cell.y) + ")"; }

// Where the trunks of the map's trees lie on it, in map pixels: they tell how
// far the view is scrolled, which the party's figure alone does not once the
// view keeps it in the middle.
struct Point {
  int32_t x, y;
};
const std::vector<Point>& Trunks(Place map) {
  const auto trunks = [](const kqtest::MapSpec& spec) {
    std::vector<Point> points;
    for (const kqtest::LevelSpec& level : spec.levels) {
      for (const kqtest::SpriteSpec& sprite : level.sprites) {
        const size_t stamp = static_cast<size_t>(sprite.stamp - 1);
        if (stamp < spec.stamps.size() && spec.stamps[stamp] == "tree.png") {
          points.push_back({sprite.x + kTrunkX, sprite.y + kTrunkY});
        }
      }
    }
    return points;
  };
  static const std::vector<Point> village = trunks(kqtest::SampleVillageMap());
  static const std::vector<Point> forest = trunks(kqtest::SampleForestMap());
  return map == Place::kVillage ? village : forest;
}

}  // namespace

Program::Program(const std::string& folder) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("XDG_CONFIG_HOME=", 0) != 0 && entry.rfind("XDG_DATA_HOME=", 0) != 0 &&
        entry.rfind("SDL_RENDER_DRIVER=", 0) != 0) {
      env.push_back(entry);
    }
  }
  env.push_back("XDG_CONFIG_HOME=" + folder + "/config");
  env.push_back("XDG_DATA_HOME=" + folder + "/data");
  // On the virtual server the GL renderer's drawable follows a switch to
  // full screen only some presents later, and a still title presents no
  // more; the software renderer draws into the window's own surface at once.
  env.push_back("SDL_RENDER_DRIVER=software");
  std::string path = folder + "/kq";
  std::vector<char*> argv{path.data(), nullptr};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
}

Program::~Program() {
  if (pid_ <= 0 || Ended()) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, &status_, 0);
}

void Program::Terminate() {
  if (pid_ > 0 && !Ended()) kill(pid_, SIGTERM);
}

bool Program::Ended() {
  if (ended_) return true;
  ended_ = pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_;
  return ended_;
}

bool Program::WaitForEnd() {
  for (const auto until = Clock::now() + kPatience; Clock::now() < until;) {
    if (Ended()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int Program::ExitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

Player::Player(host::remote::Desktop& desktop, uint64_t window, Program& program, Screen screen)
    : desktop_(desktop), window_(window), program_(program), screen_(screen) {}

bool Player::Take(Shot& shot) {
  shot.bgr = desktop_.Grab(window_, shot.width, shot.height);
  if (shot.bgr.empty() || shot.width < kViewWidth || shot.height < kViewHeight) return false;
  // In a window the view fills what the menu strip leaves, at a whole
  // scale; full screen shows no strip.
  host::ViewLayout layout{shot.width, shot.height, 0, kViewWidth, kViewHeight, 0};
  layout.stripHeight =
      screen_ == Screen::kFullScreen ? 0 : shot.height - (shot.width / kViewWidth) * kViewHeight;
  shot.view = host::ViewRectInWindow(layout);
  return true;
}

std::string Player::Keep(const Shot& shot, std::string_view why) {
  if (shot.bgr.empty()) return std::string(why) + "; the window could not be read";
  // Named by the process too, so that runs side by side keep a picture each.
  const std::string path = std::string(KQ_BINARY_DIR) + "/window_play_" + std::to_string(getpid()) + "_" +
                           std::to_string(++kept_) + ".png";
  const bool kept = screentest::WritePng(path, screentest::Frame{shot.width, shot.height, shot.bgr});
  return std::string(why) + (kept ? "; the window showed " + path : "");
}

std::string Player::See(const Step& step, bool same) {
  screentest::Frame golden;
  if (!screentest::ReadPng(kqtest::SourceDir() + "/tests/golden/" + GoldenName(step.name), golden)) {
    return "no golden frame for " + std::string(step.name);
  }
  Shot shot;
  std::string difference = "the window cannot be read";
  for (const auto until = Clock::now() + kPatience; Clock::now() < until; std::this_thread::sleep_for(kPoll)) {
    if (!Take(shot)) continue;
    difference = ViewDifference(shot.bgr, shot.width, shot.view, golden, step.region);
    if (difference.empty() != same) continue;
    if (screen_ == Screen::kFullScreen) {
      host::Rect screen;
      if (!desktop_.WindowRect(window_, screen) || screen.width != 1024 || screen.height != 768) {
        return "the full-screen window does not cover the screen";
      }
    }
    return "";
  }
  return Keep(shot, same ? "the view did not show " + std::string(step.name) + ": " + difference
                         : "the view kept showing " + std::string(step.name));
}

std::string Player::ClickDialog(const Step& step) {
  Shot shot;
  if (!Take(shot)) return "the window cannot be read";
  const kqtest::ScreenSize size = kqtest::ScreenLayoutSize(step.layout);
  const kqtest::LayoutSpec layout = kqtest::ScreenLayout(step.layout, "");
  const int32_t scale = shot.view.width / kViewWidth;
  // A list's rows are a line of its font and half again apart.
  constexpr int32_t kRowPitch = 21;
  for (const kqtest::LayoutAreaSpec& a : layout.areas) {
    if (a.name != step.area) continue;
    const int32_t x = (kViewWidth - size.width) / 2 + a.left + (step.act == Act::kClickRow ? 10 : a.width / 2);
    const int32_t y = (kViewHeight - size.height) / 2 + a.top +
                      (step.act == Act::kClickRow ? step.row * kRowPitch + kRowPitch / 2 : a.height / 2);
    // Held across a few frames, so that a loaded machine's slow frame does
    // not take the press and the release together.
    using Motion = host::remote::Desktop::Motion;
    const int32_t wx = shot.view.x + x * scale + scale / 2, wy = shot.view.y + y * scale + scale / 2;
    if (!desktop_.MoveButton(window_, wx, wy, Motion::kDown)) return "the click did not reach the window";
    std::this_thread::sleep_for(kDialogPress);
    return desktop_.MoveButton(window_, wx, wy, Motion::kUp) ? "" : "the click did not reach the window";
  }
  return "no area " + std::string(step.area) + " in layout " + std::to_string(step.layout);
}

std::string Player::ClickView(const Step& step) {
  Shot shot;
  if (!Take(shot)) return "the window cannot be read";
  const int32_t scale = shot.view.width / kViewWidth;
  const int32_t wx = shot.view.x + step.cell.x * scale + scale / 2, wy = shot.view.y + step.cell.y * scale + scale / 2;
  using Motion = host::remote::Desktop::Motion;
  if (!desktop_.MoveButton(window_, wx, wy, Motion::kDown)) return "the click did not reach the window";
  std::this_thread::sleep_for(kDialogPress);
  return desktop_.MoveButton(window_, wx, wy, Motion::kUp) ? "" : "the click did not reach the window";
}

void Player::CellPoint(Place map, Cell party, Cell cell, int32_t& x, int32_t& y) const {
  const MapShape shape = ShapeOf(map);
  x = cell.x * kCellSize + kCellSize / 2 - ScrollFor(party.x, shape.width, kViewWidth);
  y = cell.y * kCellSize + kCellSize / 2 - ScrollFor(party.y, shape.height, kViewHeight);
}

bool Player::PartyOn(const Shot& shot, const Box& party, Place map, Cell cell) const {
  const MapShape shape = ShapeOf(map);
  if (cell.x < 0 || cell.y < 0 || cell.x >= shape.width || cell.y >= shape.height) return false;
  // The figure's tunic lies at a fixed place from its cell's centre; on the
  // map's last row or column it may reach past the view's edge.
  int32_t left = 0, top = 0;
  CellPoint(map, cell, cell, left, top);
  left += kqtest::kHeroTunicLeft;
  top += kqtest::kHeroTunicTop;
  const int32_t width = std::min(kPartyWidth, kViewWidth - left);
  const int32_t height = std::min(kPartyHeight, kViewHeight - top);
  if (party.left != left || party.top != top || party.Width() != width || party.Height() != height ||
      party.count != width * height) {
    return false;
  }
  // Most of the trees in view stand where this cell's scroll puts them (a
  // character may stand in front of one).
  const int32_t scrollX = ScrollFor(cell.x, shape.width, kViewWidth);
  const int32_t scrollY = ScrollFor(cell.y, shape.height, kViewHeight);
  const int32_t scale = shot.view.width / kViewWidth;
  int32_t inView = 0, seen = 0;
  for (const Point& trunk : Trunks(map)) {
    const int32_t x = trunk.x - scrollX, y = trunk.y - scrollY;
    if (x < 0 || y < 0 || x >= kViewWidth || y >= kViewHeight) continue;
    ++inView;
    const size_t at = (static_cast<size_t>(shot.view.y + y * scale) * static_cast<size_t>(shot.width) +
                       static_cast<size_t>(shot.view.x + x * scale)) * 3;
    if (Is(shot.bgr, at, kTrunkColour)) ++seen;
  }
  return inView > 0 && 2 * seen > inView;
}

bool Player::WaitUntilOn(Place map, Cell cell, Clock::duration patience, Shot& shot) {
  int32_t still = 0;
  for (const auto until = Clock::now() + patience; Clock::now() < until; std::this_thread::sleep_for(kPoll)) {
    if (!Take(shot)) continue;
    const Box party = FindColour(shot.bgr, shot.width, shot.view, shot.view.width / kViewWidth, kPartyColour);
    still = PartyOn(shot, party, map, cell) ? still + 1 : 0;
    if (still >= kStillPictures) {
      map_ = map;
      party_ = cell;
      return true;
    }
  }
  return false;
}

std::string Player::StandOn(Place map, Cell cell) {
  Shot shot;
  return WaitUntilOn(map, cell, kPatience, shot) ? ""
                                                 : Keep(shot, "the party was not seen standing on " + CellText(cell));
}

bool Player::PressAt(const host::Rect& view, int32_t x, int32_t y) {
  const int32_t scale = view.width / kViewWidth;
  const int32_t wx = view.x + x * scale + scale / 2, wy = view.y + y * scale + scale / 2;
  if (!desktop_.MoveButton(window_, wx, wy, host::remote::Desktop::Motion::kDown)) return false;
  std::this_thread::sleep_for(kMapPress);
  return desktop_.MoveButton(window_, wx, wy, host::remote::Desktop::Motion::kUp);
}

std::string Player::PressCell(Place map, Cell cell) {
  if (map != map_) return "the party is on another map";
  Shot shot;
  if (!Take(shot)) return "the window cannot be read";
  int32_t x = 0, y = 0;
  CellPoint(map, party_, cell, x, y);
  if (x < 0 || y < 0 || x >= kViewWidth || y >= kViewHeight) return "the cell " + CellText(cell) + " is out of view";
  return PressAt(shot.view, x, y) ? "" : "the press did not reach the window";
}

std::string Player::WalkTo(const Step& step) {
  const Cell from = party_;
  Shot shot;
  for (const auto until = Clock::now() + kPatience; Clock::now() < until;) {
    if (std::string pressed = PressCell(step.map, step.cell); !pressed.empty()) return pressed;
    if (WaitUntilOn(step.next, step.arrival, kWalkRepress, shot)) return "";
    // A press the map missed (a dialog closing, a frame late) leaves the
    // party where it was; else it is still on its way.
    const Box party = FindColour(shot.bgr, shot.width, shot.view, shot.view.width / kViewWidth, kPartyColour);
    if (!PartyOn(shot, party, step.map, from)) {
      if (WaitUntilOn(step.next, step.arrival, until - Clock::now(), shot)) return "";
      break;
    }
  }
  return Keep(shot, "the party did not walk to " + CellText(step.arrival));
}

std::string Player::PressThing(const Step& step) {
  screentest::Frame golden;
  if (!screentest::ReadPng(kqtest::SourceDir() + "/tests/golden/" + GoldenName(step.name), golden)) {
    return "no golden frame for " + std::string(step.name);
  }
  Shot shot;
  auto pressed = Clock::now() - kPressAgain;
  for (const auto until = Clock::now() + kPatience; Clock::now() < until; std::this_thread::sleep_for(kPoll)) {
    if (!Take(shot)) continue;
    if (ViewDifference(shot.bgr, shot.width, shot.view, golden, step.region).empty()) return "";
    if (Clock::now() - pressed < kPressAgain) continue;
    const int32_t scale = shot.view.width / kViewWidth;
    const Box seen = FindColour(shot.bgr, shot.width, shot.view, scale, step.thing == Thing::kDoor ? kDoorColour : kWolfColour);
    if (seen.count == 0) continue;
    if (step.thing == Thing::kDoor) {
      // A short click, near the door's top corner: the view scrolls as the
      // party walks toward the door, and the party's figure comes to cover
      // the door's lower part.
      const int32_t x = seen.left + kDoorSpot, y = seen.top + kDoorSpot;
      desktop_.Click(window_, shot.view.x + x * scale + scale / 2, shot.view.y + y * scale + scale / 2);
    } else {
      PressAt(shot.view, (seen.left + seen.right) / 2, (seen.top + seen.bottom) / 2);
    }
    pressed = Clock::now();
  }
  return Keep(shot, "pressing did not bring " + std::string(step.name));
}

std::string Player::FindParty(Place map) {
  const MapShape shape = ShapeOf(map);
  Shot shot;
  int32_t still = 0;
  Cell last{-1, -1};
  for (const auto until = Clock::now() + kPatience; Clock::now() < until; std::this_thread::sleep_for(kPoll)) {
    if (!Take(shot)) continue;
    const Box party = FindColour(shot.bgr, shot.width, shot.view, shot.view.width / kViewWidth, kPartyColour);
    Cell found{-1, -1};
    for (int32_t y = 0; y < shape.height && found.x < 0; ++y) {
      for (int32_t x = 0; x < shape.width && found.x < 0; ++x) {
        if (PartyOn(shot, party, map, Cell{x, y})) found = Cell{x, y};
      }
    }
    still = found.x >= 0 && found.x == last.x && found.y == last.y ? still + 1 : (found.x >= 0 ? 1 : 0);
    last = found;
    if (still >= kStillPictures) {
      map_ = map;
      party_ = found;
      return "";
    }
  }
  return Keep(shot, "the party was not found standing on the map");
}

std::string Player::PressKey(std::string_view key) {
  using Motion = host::remote::Desktop::Motion;
  if (!desktop_.MoveKey(window_, key, Motion::kDown)) return "no key " + std::string(key);
  std::this_thread::sleep_for(kDialogPress);
  return desktop_.MoveKey(window_, key, Motion::kUp) ? "" : "no key " + std::string(key);
}

std::string Player::Ended() {
  if (!program_.WaitForEnd()) return "kq did not end";
  return program_.ExitCode() == 0 ? "" : "kq ended with " + std::to_string(program_.ExitCode());
}

std::string Player::Carry(const Step& step) {
  using Motion = host::remote::Desktop::Motion;
  switch (step.act) {
    case Act::kSee: return See(step, true);
    case Act::kSeeNoMore: return See(step, false);
    case Act::kKey: return PressKey(step.name);
    case Act::kHold: return desktop_.MoveKey(window_, step.name, Motion::kDown) ? "" : "no key " + std::string(step.name);
    case Act::kLetGo: return desktop_.MoveKey(window_, step.name, Motion::kUp) ? "" : "no key " + std::string(step.name);
    case Act::kClickArea:
    case Act::kClickRow: return ClickDialog(step);
    case Act::kClickView: return ClickView(step);
    case Act::kStandOn: return StandOn(step.map, step.cell);
    case Act::kWalkTo: return WalkTo(step);
    case Act::kPressCell: return PressCell(step.map, step.cell);
    case Act::kPressThing: return PressThing(step);
    case Act::kFindParty: return FindParty(step.map);
    case Act::kEnded: return Ended();
  }
  return "an unknown step";
}

}  // namespace playtest::window
