#pragma once
// Location records for the map location tests, built apart from the map
// builder (whose item spec differs from the record builder's).
#include <string>

namespace kqtest {

// A map location whose inline event appends "<logName>;" to the variable
// "Log", with the exit "North" over its top edge.
std::string MapLocationRecord(const std::string& logName, bool hasLayout = false);
// Reads a layout section whose layout 17 shows the picture "frame" with
// area 0 at (0, 380, 100 x 100), area 31 at (50, 380, 100 x 100) and area 35
// at (200, 390, 50 x 50).
void UseMapLayout();
// An event file that appends "<name>;" to "Log".
std::string LoggingEventBytes(const std::string& name);
std::string PictureLocationRecord();

}  // namespace kqtest
