#pragma once
// Location records for the map location tests, built apart from the map
// builder (whose item spec differs from the record builder's).
#include <string>

namespace kqtest {

// A map location whose inline event appends "<logName>;" to the variable
// "Log", with the exit "North" over its top edge.
std::string MapLocationRecord(const std::string& logName);
std::string PictureLocationRecord();

}  // namespace kqtest
