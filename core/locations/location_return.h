#pragma once
// The location return stack: the places to go back to. A picture location,
// a shop or an engine action that opens over a place pushes that place (with
// the party's cell on a map and the music playing) and later returns to it;
// the saved game keeps the stack and resumes at its top.
//
// Saved-game chunk (big-endian): i16 entry count, then the entries bottom
// first, each i16 kind, x, y, reserved (low 16 bits), then the place name and
// the music name, each a length byte and the bytes each plus its position
// counted from 1, modulo 256.
#include <cstdint>
#include <string>
#include <vector>

class DataStream;
class Location;

struct LocationReturn {
  // The place's kind when pushed: 10 a map, 0 a picture location, 3 or 4 the
  // kinds that are never returned to.
  int32_t kind = 0;
  // The player's cell on a map (0, 0 elsewhere or without a player).
  int32_t x = 0;
  int32_t y = 0;
  // Kept with the entry; nothing uses it.
  int32_t reserved = 0;
  // The place's name for maps and picture locations, empty for the others.
  std::string placeName;
  // The track playing when the entry was made; empty when none.
  std::string musicName;

  bool operator==(const LocationReturn&) const = default;

  // The entry for the location as it stands now, with the music playing.
  void SetFromCurrent(const Location& location);
  // Goes back to the place: false (nothing changed, not even the music) when
  // no location bears the name. Otherwise the player takes the stored cell on
  // a map, the stored music plays (none: the music stops), and the place is
  // entered, unless it is already current and shown; a map that is current is
  // left and entered again, so that it is loaded anew with the player on the
  // cell. With no place current, or the current one left, the place is entered.
  bool Restore() const;
  // The Leave of the location of that name, when there is one.
  void LeavePlace() const;
  const std::string& GetPlaceName() const { return placeName; }
};

// Bottom first; the last entry is the top.
extern std::vector<LocationReturn> gLocationStack;

// Pushes the current location's entry; nothing without a current location.
void PushLocationReturn();
// Removes the top entry; nothing on an empty stack.
void DropLocationReturn();
// The top entry; the stack must not be empty.
const LocationReturn& GetTopLocationReturn();
// When the stack is not empty and the main loop runs: goes back to the top
// entry's place and removes that entry whatever the restore gave (an entry
// the place's Enter pushed stays); returns the restore's result. Otherwise
// false and nothing changes.
bool ReturnToPreviousLocation();
// Leaves the place of each entry, bottom first, then empties the stack (a
// new game, or a saved game being read).
void LeaveStackedLocations();

void WriteLocationStack(DataStream& stream);
// Reads the chunk's entries into out (emptied first), bottom first; a
// negative count reads as none. False when the chunk is damaged (a count or
// name past the bytes left, a failed stream): the save is refused.
[[nodiscard]] bool ReadLocationStack(DataStream& stream, std::vector<LocationReturn>& out);
// The same into gLocationStack, replaced whole on success and left as it was
// on failure.
[[nodiscard]] bool ReadLocationStack(DataStream& stream);

// Start-up and shutdown: the stack is emptied.
void InitLocationStack();
void FreeLocationStack();
