#pragma once
// A race of the scenario ("Players/Races/"): a description the race choice
// shows and the values it adds to a new character.
#include <string>

#include "core/records/creation_values.h"
#include "core/records/scenario_record.h"

class Race : public ScenarioRecord {
 public:
  // Every value 0, not loaded; the race appends itself to gRaceList (the
  // character's fallback when no race is registered).
  Race();
  // Named from the stream, then read; always loaded.
  explicit Race(DataStream& stream);
  // Takes itself out of gRaceList first, wherever it is.
  ~Race() override;

  // Stored form: description (length byte + bytes), then the fifteen values.
  int32_t Read(DataStream& stream);

  const std::string& GetDescription() const { return description_; }
  const CreationValues& GetValues() const { return values_; }

 private:
  std::string description_;
  CreationValues values_;
};
