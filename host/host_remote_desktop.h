#pragma once
// Another program's window on the X server, driven as a user would: found by
// its title, given keys and clicks through the server (the XTEST extension,
// so they arrive as a real keyboard's and mouse's would), and read back from
// the server. The X libraries are opened when connecting, so that nothing of
// the engine needs them to run.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_types.h"

namespace host::remote {

class Desktop {
 public:
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  enum class Connection : uint8_t { kConnected, kNoLibraries, kNoServer };
  // Connects to the server $DISPLAY names; Reason says what is missing.
  Connection Connect();
  const std::string& Reason() const { return reason_; }

  // A mapped window whose title contains `title`, searched from the root
  // down; 0 when there is none.
  uint64_t FindWindow(std::string_view title);
  // The window's rectangle on the screen (its size included); false when it
  // is gone.
  bool WindowRect(uint64_t window, Rect& out);
  // What the server shows of the window, 24-bit, blue first, rows top-down;
  // empty when it cannot be read.
  std::vector<uint8_t> Grab(uint64_t window, int32_t& width, int32_t& height);

  // Gives the window the keyboard focus and presses and releases the key of
  // the character (a letter or a digit) or of a named key ("Return",
  // "Escape", "Right").
  bool PressKey(uint64_t window, std::string_view key);
  // Moves the pointer to the window's pixel and clicks the left button.
  bool Click(uint64_t window, int32_t x, int32_t y);

  // A key or the left button put down and left down, or let go, for the
  // player's holds: walking by a held arrow, a press the map takes as a walk.
  enum class Motion : uint8_t { kDown, kUp };
  bool MoveKey(uint64_t window, std::string_view key, Motion motion);
  // Moves the pointer to the window's pixel, then puts the button down or lets it go.
  bool MoveButton(uint64_t window, int32_t x, int32_t y, Motion motion);

  // Becomes the server's window manager, as small as a bare server needs:
  // windows are mapped and placed as they ask, and a window that asks for
  // full screen (the desktop standard's state) covers the screen, and gets
  // its place back when it leaves it. It serves on a thread and connection
  // of its own until the desktop goes; false when another manager runs.
  bool ManageWindows();

 private:
  struct Library;
  struct Manager;
  Library* x_ = nullptr;
  Manager* manager_ = nullptr;
  std::string reason_;
};

}  // namespace host::remote
