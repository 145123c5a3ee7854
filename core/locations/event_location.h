#pragma once
// A location that only runs events (kind 4): its entry events and the event
// file of its own name. It never becomes the current location.
//
// Stored after the location head (strings a length byte and bytes): the
// entry event name, an extra name (kept, read by nothing), the inline entry
// event. The own event is loaded by name from "Events/Defs/" when the
// location is built.
#include <memory>
#include <string>

#include "core/locations/location.h"

class EventLocation : public Location {
 public:
  explicit EventLocation(DataStream& stream);
  ~EventLocation() override;

  // Runs the plugin links, the named, the inline and the own event, each
  // time; an entry from its own events does nothing.
  int32_t Enter() override;
  void Leave() override { SetActive(false); }
  void Step() override {}
  void Draw() override {}

  const Event* GetOwnEvent() const { return ownEvent_.get(); }
  const std::string& GetEntryEventName() const { return entryEventName_; }
  const std::string& GetExtraName() const { return extraName_; }
  const Event* GetEntryEvent() const { return entryEvent_.get(); }

 private:
  std::unique_ptr<Event> ownEvent_;
  std::string entryEventName_;
  std::string extraName_;
  std::unique_ptr<Event> entryEvent_;
};
