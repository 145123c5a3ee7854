#pragma once
// The host: the engine's only door to the desktop (window, events, presenting,
// menus, message boxes, cursors, the screen saver). Everything here runs on the
// main thread. Results are values; nothing throws.
#include <cstdint>
#include <string>

#include "host/host_event.h"
#include "host/host_menu.h"
#include "host/host_message_box.h"
#include "host/host_types.h"
#include "host/host_window.h"

namespace host {

// Starts the desktop connection (video and events). Safe to call again after
// Shutdown. Fails with kNoDisplay when no video driver can start.
Status Init();
// Closes every window and the desktop connection; restores the screen saver.
void Shutdown();
bool IsInitialised();

// The folder that holds the running program, without a trailing slash.
std::string ProgramFolder();

// Monotonic clock in microseconds (never goes back; unrelated to the wall clock).
int64_t MonotonicMicroseconds();
void SleepMicroseconds(int64_t microseconds);
void SleepMilliseconds(int32_t milliseconds);
// Sleeps until that many microseconds from now have passed on the monotonic
// clock, as one absolute-time sleep: the moment is fixed when the call begins,
// so a late wake-up is never added to the time still to sleep. A signal (the
// quit request) ends it early.
void SleepUntilMicrosecondsFromNow(int64_t microseconds);

enum class Cursor : uint8_t { kArrow, kBusy, kHidden };
// Selects the pointer's shape; kHidden hides it over the window.
Status SetCursor(Cursor cursor);
Cursor CurrentCursor();

enum class ScreenSaver : uint8_t { kOff, kOn };
// Switches the desktop's screen saver for the run; Shutdown restores the
// state the desktop had when Init ran.
Status SetScreenSaver(ScreenSaver state);
ScreenSaver CurrentScreenSaver();

}  // namespace host
