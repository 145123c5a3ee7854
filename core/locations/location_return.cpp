#include "core/locations/location_return.h"

#include <algorithm>
#include <span>

#include "core/app/game_state.h"
#include "core/data/data_stream.h"
#include "core/data/stream_checks.h"
#include "core/data/text_utils.h"
#include "core/locations/location.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/script/event_run_state.h"
#include "presentation/media/music.h"

std::vector<LocationReturn> gLocationStack;

namespace {

// The smallest stored entry: four i16 and two name lengths.
constexpr uint64_t kMinEntryBytes = 4 * 2 + 2;
// The count is stored as i16: no more entries than this are written.
constexpr size_t kMaxStoredEntries = 32767;

int16_t ReadI16(DataStream& stream) { return static_cast<int16_t>(stream.ReadInt16()); }

}  // namespace

void LocationReturn::SetFromCurrent(const Location& location) {
  kind = location.GetKind();
  x = 0;
  y = 0;
  reserved = 0;
  placeName.clear();
  if (kind == kPictureLocationKind || kind == kMapLocationKind) placeName = location.GetName();
  if (kind == kMapLocationKind && gPlayer != nullptr) gPlayer->GetTilePosition(x, y);
  musicName = GetMusicName();
}

bool LocationReturn::Restore() const {
  if (!LocationExists(placeName)) return false;
  Location* place = FindLocationByName(placeName);
  if (place == nullptr) return false;
  if (kind == kMapLocationKind && gPlayer != nullptr) gPlayer->SetTilePosition(x, y);
  if (!musicName.empty()) {
    PlayMusicByName(musicName);
  } else {
    StopCurrentMusic();
  }
  Location* current = GetCurrentLocation();
  if (current == nullptr || current->GetName() != place->GetName()) {
    // With no place current (a load before any place was shown) the place is
    // entered all the same, or the game would go nowhere.
    place->Enter();
  } else if (!current->IsActive()) {
    // The place itself, but left (the game ended there): it is shown again,
    // and is no place to come back to from itself.
    SetCurrentLocation(nullptr);
    place->Enter();
  } else if (current->GetKind() == kMapLocationKind) {
    current->Leave();
    place->Enter();
  }
  return true;
}

void LocationReturn::LeavePlace() const {
  if (!LocationExists(placeName)) return;
  if (Location* place = FindLocationByName(placeName)) place->Leave();
}

void PushLocationReturn() {
  const Location* current = GetCurrentLocation();
  if (current == nullptr) return;
  LocationReturn entry;
  entry.SetFromCurrent(*current);
  gLocationStack.push_back(std::move(entry));
}

void DropLocationReturn() {
  if (!gLocationStack.empty()) gLocationStack.pop_back();
}

const LocationReturn& GetTopLocationReturn() { return gLocationStack.back(); }

bool ReturnToPreviousLocation() {
  if (gLocationStack.empty() || (gGameState & kGameRunning) == 0) return false;
  // The place's Enter may push entries of its own (and so move the stack's
  // storage): the restore works on a copy, and the entry restored is the one
  // taken out afterwards, not whatever is then on top.
  const size_t index = gLocationStack.size() - 1;
  const LocationReturn entry = gLocationStack[index];
  const GameWatch game;
  const bool restored = entry.Restore();
  // The place's events may have begun or opened another game: the stack is
  // that game's now, and this entry is none of it.
  if (game.Replaced()) return restored;
  if (index < gLocationStack.size() && gLocationStack[index] == entry) {
    gLocationStack.erase(gLocationStack.begin() + static_cast<std::ptrdiff_t>(index));
  }
  return restored;
}

void LeaveStackedLocations() {
  // A Leave may touch the stack itself: walk a copy.
  const std::vector<LocationReturn> entries = gLocationStack;
  for (const LocationReturn& entry : entries) entry.LeavePlace();
  gLocationStack.clear();
}

void WriteLocationStack(DataStream& stream) {
  const size_t count = std::min(gLocationStack.size(), kMaxStoredEntries);
  stream.WriteInt16(static_cast<uint16_t>(count));
  // Should there ever be more, the top entries are the ones a game resumes at.
  for (size_t i = gLocationStack.size() - count; i < gLocationStack.size(); ++i) {
    const LocationReturn& entry = gLocationStack[i];
    stream.WriteInt16(static_cast<uint16_t>(entry.kind));
    stream.WriteInt16(static_cast<uint16_t>(entry.x));
    stream.WriteInt16(static_cast<uint16_t>(entry.y));
    stream.WriteInt16(static_cast<uint16_t>(entry.reserved));
    stream.WriteShiftedString(entry.placeName, ShiftDirection::kAdd);
    stream.WriteShiftedString(entry.musicName, ShiftDirection::kAdd);
  }
}

bool ReadLocationStack(DataStream& stream, std::vector<LocationReturn>& out) {
  out.clear();
  // A negative count reads no entry, as the loop over it always did.
  const int16_t count = std::max<int16_t>(ReadI16(stream), 0);
  if (!StreamIntact(stream) || static_cast<uint64_t>(count) * kMinEntryBytes > StreamBytesLeft(stream)) return false;
  out.resize(static_cast<size_t>(count));
  for (LocationReturn& entry : out) {
    entry.kind = ReadI16(stream);
    entry.x = ReadI16(stream);
    entry.y = ReadI16(stream);
    entry.reserved = ReadI16(stream);
    if (!StreamIntact(stream)) return false;
    if (!ReadShiftedName(stream, entry.placeName, ShiftDirection::kSubtract) ||
        !ReadShiftedName(stream, entry.musicName, ShiftDirection::kSubtract)) {
      return false;
    }
  }
  return true;
}

bool ReadLocationStack(DataStream& stream) {
  std::vector<LocationReturn> entries;
  if (!ReadLocationStack(stream, entries)) return false;
  gLocationStack = std::move(entries);
  return true;
}

void InitLocationStack() { gLocationStack.clear(); }

void FreeLocationStack() { gLocationStack.clear(); }
