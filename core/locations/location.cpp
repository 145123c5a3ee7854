/*
 * Holds what the location kinds share: the stored head, the plugin links, the pointer to the
 * current location, the registry that owns the locations, and the readers for ambient sounds and
 * inline events. A record comes in through AddLocationFromStream, which builds the class its kind
 * asks for and hands the result to the registry. A kind that can be current sets the pointer
 * itself when entered; the destructor here clears it, so that it cannot dangle.
 */
#include "core/locations/location.h"

#include "core/app/ambient_sounds.h"
#include "core/data/data_stream.h"
#include "core/locations/event_location.h"
#include "core/locations/map_location.h"
#include "core/locations/picture_location.h"
#include "core/locations/shop_location.h"
#include "core/records/record_lists.h"
#include "core/script/event.h"
#include "core/script/event_run_state.h"
#include "presentation/media/sound_effect.h"

Location* gCurrentLocation = nullptr;

namespace {
constexpr const char* kInlineEventMarker = ":::";
}  // namespace

Location::Location(DataStream& stream) : ScenarioRecord(stream) {
  kind_ = static_cast<int16_t>(stream.ReadInt16());
  // Narrowing to int16_t before widening keeps the sign: a stored 0xFFFF becomes -1, not 65535.
  for (int32_t& value : reservedValues_) value = static_cast<int16_t>(stream.ReadInt16());
  stream.ReadString(text_);
}

Location::~Location() {
  // The registry owns the location; a current one goes only at shutdown.
  if (gCurrentLocation == this) gCurrentLocation = nullptr;
}

int32_t Location::GetReservedValue(int32_t i) const {
  if (i < 0 || i >= static_cast<int32_t>(reservedValues_.size())) return 0;
  return reservedValues_[static_cast<size_t>(i)];
}

void Location::AddPluginLink(std::string_view eventName) { pluginLinks_.emplace_back(eventName); }

void Location::RunPluginLinks() const {
  // The events may add links; the names are taken first. A link that quit,
  // or began, opened or ended a game, is the last: the others are this
  // game's.
  const std::vector<std::string> links = pluginLinks_;
  const GameWatch game;
  for (const std::string& name : links) {
    CallEventName(name);
    if (game.Ended()) return;
  }
}

std::unique_ptr<Location> CreateLocationFromStream(DataStream& stream) {
  // The kind is only peeked at: the Location constructor reads it again as the record's first
  // field, so the position must be back at the start before one is built.
  stream.PushPosition();
  const int16_t kind = static_cast<int16_t>(stream.ReadInt16());
  stream.PopPosition();
  switch (kind) {
    case kPictureLocationKind:
      return std::make_unique<PictureLocation>(stream);
    case kShopLocationKind:
      return std::make_unique<ShopLocation>(stream);
    case kEventLocationKind:
      return std::make_unique<EventLocation>(stream);
    case kMapLocationKind:
      return std::make_unique<MapLocation>(stream);
    default:
      // The stream still stands at the start of the record here, as nothing of it was taken.
      return nullptr;
  }
}

Location* GetCurrentLocation() { return gCurrentLocation; }
void SetCurrentLocation(Location* location) { gCurrentLocation = location; }

bool GetCurrentLocationName(std::string* name) {
  if (gCurrentLocation == nullptr) return false;
  // A null name is allowed, for a caller that only asks whether there is a current location.
  if (name != nullptr) *name = gCurrentLocation->GetName();
  return true;
}

int32_t GetCurrentLocationKind() { return gCurrentLocation != nullptr ? gCurrentLocation->GetKind() : 0; }

void ReadAmbientSounds(DataStream& stream, AmbientSounds& sounds) {
  for (AmbientSoundSlot& slot : sounds) {
    stream.ReadString(slot.soundName);
    slot.chance = static_cast<int16_t>(stream.ReadInt16());
  }
}

void LoadLocationAmbientSounds(const AmbientSounds& sounds) {
  for (int32_t i = 0; i < kAmbientSoundSlots; ++i) {
    const AmbientSoundSlot& slot = sounds[static_cast<size_t>(i)];
    // An empty slot is still set, or the sound of the place left before would stay in it.
    if (slot.soundName.empty()) {
      SetAmbientSound(i, nullptr, 0);
      continue;
    }
    // Keeps the low eight bits and reads them as signed: 300 (0x012C) gives 44, 200 (0xC8) gives
    // -56.
    const auto lowByte = static_cast<int8_t>(static_cast<uint8_t>(slot.chance & 0xFF));
    SetAmbientSound(i, LoadSoundByName(slot.soundName), lowByte);
  }
}

std::unique_ptr<Event> ReadInlineEvent(DataStream& stream) { return std::make_unique<Event>(stream); }

std::unique_ptr<Event> ReadMarkedEvent(DataStream& stream) {
  std::string marker;
  stream.ReadString(marker);
  // The marker is used up either way: without a match the stream stands just after it.
  if (marker != kInlineEventMarker) return nullptr;
  return ReadInlineEvent(stream);
}

RecordRegistry<Location> gLocationList(RegistryOrder::kOldestFirst);

Location* FindLocationByName(std::string_view name) { return gLocationList.FindByName(name); }
bool LocationExists(std::string_view name) { return gLocationList.Exists(name); }
void AddLocationFromStream(DataStream& stream) { gLocationList.Add(CreateLocationFromStream(stream)); }
void ClearLocations() { gLocationList.Clear(); }
RecordRegistry<Location>::const_iterator GetLocationListBegin() { return gLocationList.begin(); }
RecordRegistry<Location>::const_iterator GetLocationListEnd() { return gLocationList.end(); }
