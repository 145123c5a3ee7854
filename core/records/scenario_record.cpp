/*
 * Gives each record its name and its plugin mark. The stream and copy constructors first run the
 * default one, which takes the mark from the global flag, and then NameFrom.
 */
#include "core/records/scenario_record.h"

#include "core/data/data_path.h"
#include "core/data/data_stream.h"

bool gRecordsFromPlugin = false;

void SetRecordsFromPlugin(bool fromPlugin) { gRecordsFromPlugin = fromPlugin; }

std::string ReadRecordString(DataStream& stream) {
  std::string text;
  stream.ReadString(text);
  return text;
}

ScenarioRecord::ScenarioRecord() : fromPlugin_(gRecordsFromPlugin) {}

// The base's naming runs even for kinds that override SetName, as in every
// constructor.
ScenarioRecord::ScenarioRecord(DataStream& stream) : ScenarioRecord() { NameFrom(stream.GetLastPathPart()); }

// Starts from the file name, not the trimmed name: "Elf.old" from "Elf.old.dat" would otherwise be
// cut again to "Elf".
ScenarioRecord::ScenarioRecord(const ScenarioRecord& other) : ScenarioRecord() { NameFrom(other.fileName_); }

ScenarioRecord::~ScenarioRecord() = default;

const std::string& ScenarioRecord::GetName() const { return name_; }

void ScenarioRecord::SetName(std::string_view path) { NameFrom(path); }

void ScenarioRecord::NameFrom(std::string_view path) {
  fileName_ = std::string(path);
  name_ = GetFileNameOfPath(path);
  // "Elf.dat" becomes "Elf"; ".dat" alone stays whole.
  if (name_.size() > 4 && name_[name_.size() - 4] == '.') name_.resize(name_.size() - 4);
}
