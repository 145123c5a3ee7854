#pragma once
// A place of the scenario ("Locations/Defs/"): a picture screen (kind 0), a
// shop (3), an event location that only runs events (4) or a map (10). The
// registry owns every location; the current one is only pointed to, and an
// event location never becomes current.
//
// Stored head (big-endian): i16 kind, four i16 reserved values (kept
// sign-extended, read by nothing), text (length byte + bytes, not shifted),
// then the kind's own fields.
//
// Entering, leaving, stepping and drawing are the kinds' own. Enter makes
// the place shown or runs it (0 on success): a picture location or a shop
// becomes current, an event location never does; a map location whose map
// cannot be opened fails (1) and changes nothing.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/scenario_record.h"

class Event;

enum LocationKind : int16_t {
  kPictureLocationKind = 0,
  kShopLocationKind = 3,
  kEventLocationKind = 4,
  kMapLocationKind = 10,
};

class Location : public ScenarioRecord {
 public:
  ~Location() override;
  Location(const Location&) = delete;
  Location& operator=(const Location&) = delete;

  // Shows or runs the location; 0 on success.
  virtual int32_t Enter() = 0;
  // Takes its content off the screen and clears `active`.
  virtual void Leave() = 0;
  // One frame of the location's own input handling.
  virtual void Step() = 0;
  // Puts the location's frame into the scene.
  virtual void Draw() = 0;

  int16_t GetKind() const { return kind_; }
  int32_t GetReservedValue(int32_t i) const;
  const std::string& GetText() const { return text_; }
  bool HasLayout() const { return hasLayout_ != 0; }
  bool IsActive() const { return active_ != 0; }

  // An event a plugin attached ("onload"); they run by name, in the order
  // added, whenever the location is entered.
  void AddPluginLink(std::string_view eventName);
  const std::vector<std::string>& GetPluginLinks() const { return pluginLinks_; }
  void RunPluginLinks() const;

 protected:
  // Named from the stream; reads the head from the record's first byte.
  explicit Location(DataStream& stream);
  void SetHasLayout(bool hasLayout) { hasLayout_ = hasLayout ? 1 : 0; }
  void SetActive(bool active) { active_ = active ? 1 : 0; }

 private:
  int16_t kind_ = 0;
  std::array<int32_t, 4> reservedValues_{};
  std::string text_;
  uint8_t hasLayout_ = 0;
  uint8_t active_ = 0;
  std::vector<std::string> pluginLinks_;
};

// Reads the record's kind without moving the stream and builds that kind,
// which reads the whole record from its start; null for any other kind.
std::unique_ptr<Location> CreateLocationFromStream(DataStream& stream);

// The location shown now; null before the first is entered.
extern Location* gCurrentLocation;
Location* GetCurrentLocation();
void SetCurrentLocation(Location* location);
// What scripts ask of the current location: false without one, else true
// with its name stored; its kind, 0 without one.
bool GetCurrentLocationName(std::string* name);
int32_t GetCurrentLocationKind();

// One ambient sound slot of a picture or map location: only the low byte of
// the chance counts.
struct AmbientSoundSlot {
  std::string soundName;
  int16_t chance = 0;
};
inline constexpr int32_t kAmbientSoundSlots = 3;
using AmbientSounds = std::array<AmbientSoundSlot, kAmbientSoundSlots>;
void ReadAmbientSounds(DataStream& stream, AmbientSounds& sounds);
// Hands a location's three slots to the main loop's ambient sounds as it is
// entered: each named sound is loaded and given with the low byte of its
// chance (a sound that does not load leaves its slot silent); an empty name
// gives no sound and chance 0.
void LoadLocationAmbientSounds(const AmbientSounds& sounds);

// The inline event every location record ends with (always present).
std::unique_ptr<Event> ReadInlineEvent(DataStream& stream);
// A marker string, then an inline event when it is ":::"; null otherwise.
std::unique_ptr<Event> ReadMarkedEvent(DataStream& stream);
