#pragma once
// An item's reaction to one moment of its use: a sound, an optional condition
// and an optional event stored inline in the item's file. The item decides
// when the trigger fires.
//
// Stored form (big-endian, nothing shifted): marker (length byte + bytes,
// only compared), sound name (length byte + bytes), i16 has-condition, the
// condition action when that is non-zero, then the event when the marker is
// exactly ":::".
#include <cstdint>
#include <memory>
#include <string>

#include "core/records/scenario_record.h"
#include "core/script/event.h"
#include "core/script/event_action.h"

class DataStream;

class Trigger : public ScenarioRecord {
 public:
  // Named from the stream (no bytes read), then read.
  explicit Trigger(DataStream& stream);
  // The record's name; condition, event and sound copied deeply.
  Trigger(const Trigger& other);
  ~Trigger() override;

  // Reads the stored form; nothing fails (0). Marks the trigger loaded.
  int32_t Read(DataStream& stream);

  // Empty: none.
  const std::string& GetSoundName() const { return soundName_; }
  // Null counts as a condition that holds.
  const EventAction* GetCondition() const { return condition_.get(); }
  EventAction* GetCondition() { return condition_.get(); }
  // Null: the trigger runs no event.
  const Event* GetEvent() const { return event_.get(); }
  Event* GetEvent() { return event_.get(); }

 private:
  std::string soundName_;
  std::unique_ptr<EventAction> condition_;
  std::unique_ptr<Event> event_;
};
