#pragma once
// A message box the host draws in the game window, as it draws its chooser:
// its buttons in a row, one of them focused. Tab, Right and Down move the
// focus to the next button, Shift+Tab, Left and Up to the one before; Return
// presses the focused button, Escape answers as the box's cancel button
// does, and a click presses the button under it.
#include <functional>
#include <string_view>

#include "host/host_message_box.h"

namespace host {

// Whether a box can be drawn now: a window is open, its view is large enough
// and a text renderer is registered.
bool CanRunDrawnMessageBox();

// Shows the box (title and text in UTF-8; lines end at '\n' and long ones
// are wrapped) and waits for its answer. The focus starts on the kind's
// default button. idle runs about every 10 ms while it waits.
MessageBoxAnswer RunDrawnMessageBox(MessageBoxKind kind, std::string_view title, std::string_view text,
                                    const std::function<void()>& idle);

}  // namespace host
