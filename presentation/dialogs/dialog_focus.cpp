// The dialog's keyboard focus: ordered groups of controls, one focused
// member, moved by Tab, the arrow keys and the mouse.
#include "core/app/input_state.h"
#include "presentation/dialogs/dialog.h"

namespace {
// A focus move acts on the press and on each desktop repeat, so a held key
// moves once, then as fast as the desktop repeats it; a key held on without
// repeats moves nothing more, however many frames see it down.
bool AnyMoved(std::initializer_list<int32_t> keys) {
  for (const int32_t key : keys) {
    if (WasKeyPressedOrRepeated(key)) return true;
  }
  return false;
}

// Gives the lowest index of an active member, or -1 when the group is empty or holds only inactive
// controls; callers then pass over the group.
int32_t FirstActive(const std::vector<Control*>& group) {
  for (size_t i = 0; i < group.size(); ++i) {
    if (group[i]->IsActive()) return static_cast<int32_t>(i);
  }
  return -1;
}
}  // namespace

// The new group becomes current at once, so the AddToFocusGroup calls that follow fill it. It must
// come before the first of them, because with no group nothing joins.
void Dialog::BeginFocusGroup() {
  groups_.emplace_back();
  currentGroup_ = groups_.size() - 1;
}

void Dialog::AddToFocusGroup(int32_t index) {
  Control* control = GetControl(index);
  if (control == nullptr || groups_.empty() || !LiesInside(control->GetRect())) return;
  groups_[currentGroup_].push_back(control);
  // TrackMouseFocus tests this mark before it indexes groups_, so it is set only once the control
  // really is in a group.
  control->SetInFocusGroup();
}

Control* Dialog::GetFocusedControl() const {
  if (focusedMember_ < 0 || currentGroup_ >= groups_.size()) return nullptr;
  const std::vector<Control*>& group = groups_[currentGroup_];
  // BeginFocusGroup changes the current group but not the member index, so an old index can lie
  // past the end of a new group.
  if (static_cast<size_t>(focusedMember_) >= group.size()) return nullptr;
  return group[static_cast<size_t>(focusedMember_)];
}

// The old control is looked up before the indices change, since GetFocusedControl depends on them.
// It loses the focus only if another control, or none, takes its place.
void Dialog::SetFocus(size_t group, int32_t member) {
  Control* before = GetFocusedControl();
  currentGroup_ = group;
  focusedMember_ = member;
  Control* after = GetFocusedControl();
  if (before != nullptr && before != after) before->SetFocused(false);
  if (after != nullptr) after->SetFocused(true);
}

bool Dialog::FocusFirstActive() {
  for (size_t g = 0; g < groups_.size(); ++g) {
    const int32_t member = FirstActive(groups_[g]);
    if (member >= 0) {
      SetFocus(g, member);
      return true;
    }
  }
  return false;
}

void Dialog::FocusFirstControl() {
  if (FocusFirstActive()) needsRedraw_ = true;
}

void Dialog::TrackKeyboardFocus(double) {
  if (!HasFocusGroups()) return;
  const size_t oldGroup = currentGroup_;
  const int32_t oldMember = focusedMember_;
  const size_t groupCount = groups_.size();
  bool acted = true;
  if (AnyMoved({kKeyTab, kKeyRight, kKeyPad6})) {
    // k runs up to groupCount, so the current group is tried last: with 3 groups and group 1
    // current, the order is 2, 0, 1. With a single group, the move therefore goes to its first
    // active member.
    for (size_t k = 1; k <= groupCount; ++k) {
      const size_t g = (currentGroup_ + k) % groupCount;
      if (const int32_t m = FirstActive(groups_[g]); m >= 0) {
        SetFocus(g, m);
        break;
      }
    }
  } else if (AnyMoved({kKeyLeft, kKeyPad4})) {
    for (size_t k = 1; k <= groupCount; ++k) {
      // Adding groupCount first keeps the unsigned value from wrapping below zero: with 3 groups
      // and group 0 current, k = 1 gives 2.
      const size_t g = (currentGroup_ + groupCount - k) % groupCount;
      if (const int32_t m = FirstActive(groups_[g]); m >= 0) {
        SetFocus(g, m);
        break;
      }
    }
  } else if (AnyMoved({kKeyUp, kKeyPad8, kKeyDown, kKeyPad2})) {
    // When up and down arrive in the same frame, up wins.
    const bool up = AnyMoved({kKeyUp, kKeyPad8});
    const std::vector<Control*>& group = groups_[currentGroup_];
    const int64_t size = static_cast<int64_t>(group.size());
    if (focusedMember_ >= 0 && size > 0) {
      for (int64_t k = 1; k <= size; ++k) {
        // Wraps at both ends: in a group of 4 with member 0 focused, up gives (0 - 1 + 4) % 4 = 3.
        // The last k comes back to the focused member itself.
        const int64_t m = up ? (focusedMember_ - k + size) % size : (focusedMember_ + k) % size;
        if (group[static_cast<size_t>(m)]->IsActive()) {
          SetFocus(currentGroup_, static_cast<int32_t>(m));
          break;
        }
      }
    }
  } else {
    acted = false;
  }
  if (!acted) return;
  if (currentGroup_ != oldGroup || focusedMember_ != oldMember) needsRedraw_ = true;
}

// A moved mouse carries the focus to what lies under it; a still one only refreshes the hover
// state and, where there are groups, puts the focus back on the current member.
void Dialog::TrackMouseFocus(double) {
  const bool groups = HasFocusGroups();
  if (HasMouseMoved()) {
    const size_t oldGroup = currentGroup_;
    const int32_t oldMember = focusedMember_;
    if (groups) {
      if (Control* focused = GetFocusedControl()) focused->SetFocused(false);
    }
    bool memberUnderMouse = false;
    for (auto& owned : controls_) {
      Control* control = owned.get();
      if (control == nullptr) continue;
      if (!control->ContainsPoint(mouseX_, mouseY_)) {
        control->SetHover(false);
        control->SetFocused(false);
        continue;
      }
      control->SetHover(true);
      if (!control->IsActive()) continue;
      control->SetFocused(true);
      // The first group member found under the mouse sets the current member; later overlapping
      // ones leave the indices alone.
      if (!control->IsInFocusGroup() || memberUnderMouse) continue;
      // The current group first, then every group in order.
      const std::vector<Control*>& current = groups_[currentGroup_];
      bool found = false;
      for (size_t m = 0; m < current.size() && !found; ++m) {
        if (current[m] == control) {
          focusedMember_ = static_cast<int32_t>(m);
          found = true;
        }
      }
      for (size_t g = 0; g < groups_.size() && !found; ++g) {
        for (size_t m = 0; m < groups_[g].size() && !found; ++m) {
          if (groups_[g][m] == control) {
            currentGroup_ = g;
            focusedMember_ = static_cast<int32_t>(m);
            found = true;
          }
        }
      }
      memberUnderMouse = found;
    }
    if (memberUnderMouse || !groups) return;
    if (currentGroup_ != oldGroup || focusedMember_ != oldMember) needsRedraw_ = true;
    // The mouse is over no group member, so the member that lost its focus before the loop gets it
    // back and the keyboard keeps its place.
    if (Control* focused = GetFocusedControl()) focused->SetFocused(true);
    return;
  }
  for (auto& control : controls_) {
    if (control != nullptr) control->SetHover(control->ContainsPoint(mouseX_, mouseY_));
  }
  if (!groups) return;
  Control* focused = GetFocusedControl();
  // Takes the focus from controls that the mouse focused earlier but that are not the current
  // member, such as those outside the groups.
  for (auto& control : controls_) {
    if (control != nullptr && control.get() != focused) control->SetFocused(false);
  }
  if (focused != nullptr) focused->SetFocused(true);
}
