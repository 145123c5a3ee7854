/*
 * Wraps raw bytes as named streams, writes small events in stored form, and resets shared engine
 * state around each test. SetUp clears the record lists just as TearDown does, so a test starts
 * empty whatever ran earlier.
 */
#include "tests/records/records_test_support.h"

#include "core/data/data_files.h"
#include "core/data/scenario_paths.h"
#include "core/locations/location.h"
#include "core/records/record_lists.h"
#include "core/records/scenario_record.h"
#include "platform/files/plat_files.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/scenario_builder.h"

namespace kqtest {

std::unique_ptr<DataStream> RecordStream(std::string_view bytes, std::string_view path) {
  auto stream = MemoryStreamOf(bytes);
  stream->SetPath(path);
  return stream;
}

std::string EmptyEventBytes(uint16_t duringEncounter) {
  return RecordBytes().U16(0).U16(0).U16(duringEncounter).bytes();
}

std::string EndActionBytes(const std::string& label) { return RecordBytes().Text(label).Text("End").bytes(); }

void RecordsTest::SetUp() {
  ASSERT_EQ(PlatInitFiles(), 0);
  SetScenarioFolders("", true);
  ClearAllRecordLists();
}

// The current location is unset before the lists are cleared, so it can't be left pointing at a
// dropped record.
void RecordsTest::TearDown() {
  SetCurrentLocation(nullptr);
  ClearAllRecordLists();
  SetRecordsFromPlugin(false);
  RemoveScenarioArchive();
  SetScenarioFolders("", true);
}

}  // namespace kqtest
