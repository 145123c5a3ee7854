/*
 * Reads races from streams and keeps their registry.
 */
#include "core/records/race.h"

#include "core/data/data_stream.h"
#include "core/records/record_lists.h"

// Enters the list without the loaded test, which this race would fail.
Race::Race() { gRaceList.AppendSelf(this); }

Race::Race(DataStream& stream) : ScenarioRecord(stream) { Read(stream); }

// Finds nothing when Clear destroys the race, because Clear takes it out of the list first.
Race::~Race() { gRaceList.Remove(this); }

int32_t Race::Read(DataStream& stream) {
  description_ = ReadRecordString(stream);
  values_.Read(stream);
  SetLoaded(true);
  return 0;
}

RecordRegistry<Race> gRaceList;

Race* FindRaceByName(std::string_view name) { return gRaceList.FindByName(name); }
void AddRaceFromStream(DataStream& stream) { gRaceList.AddFromStream(stream); }
void ClearRaces() { gRaceList.Clear(); }
bool AnyRaceFromPlugin() { return gRaceList.AnyFromPlugin(); }
bool AnyRaceNotFromPlugin() { return gRaceList.AnyNotFromPlugin(); }
