#pragma once
// One entry of a skill table: a level and the name of the event that runs
// when the player reaches it (0: at every level). The event is read from its
// file for each run only, so a missing file is noticed then and runs nothing.
//
// Stored form (big-endian): i16 level, event name (length byte + bytes).
#include <cstdint>
#include <memory>
#include <string>

#include "core/records/scenario_record.h"
#include "core/script/event.h"

class DataStream;

class LevelEvent : public ScenarioRecord {
 public:
  // Named from the stream, then the level and the name read; marks it loaded.
  explicit LevelEvent(DataStream& stream);
  // The record's name, the level and the event name; no event held.
  LevelEvent(const LevelEvent& other);
  ~LevelEvent() override;

  int32_t GetLevel() const { return level_; }
  const std::string& GetEventName() const { return eventName_; }

  // Loads the named event unless one is held already (a run inside a run),
  // runs a copy of it, and lets go of what this run loaded.
  void Run();

 private:
  int16_t level_ = 0;
  std::unique_ptr<Event> event_;
  std::string eventName_;
};
