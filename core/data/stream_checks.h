#pragma once
// Checks shared by the readers of untrusted chunks (saved games above all):
// whether a stream is still whole, how many bytes it has left, and a shifted
// name that must fit in them; and the bytes a writer puts into memory.
#include <cstdint>
#include <functional>
#include <string>

#include "core/data/text_utils.h"

class DataStream;

// No read failed and no string ran past the end of the data.
bool StreamIntact(DataStream& stream);
// The bytes after the position; 0 for a stream that is not intact.
uint64_t StreamBytesLeft(DataStream& stream);
// A length byte and that many bytes, shifted back in the direction given;
// false when they run past the end or the stream fails.
bool ReadShiftedName(DataStream& stream, std::string& name, ShiftDirection direction);
// What write puts into a fresh memory stream.
std::string BytesWrittenBy(const std::function<void(DataStream&)>& write);
