#pragma once
// The file type table: four-character type and creator codes for file name
// extensions, since files on disk carry none of their own.
#include <cstdint>

#include "platform/memory/plat_memory.h"
#include "platform/runtime/plat_four_char_code.h"

struct PlatFileType {
  PlatFourCharCode type;
  PlatFourCharCode creator;
  uint32_t extension;  // up to four lower-case characters, the first in the top byte
  uint32_t flags;      // kPlatFileTypePreferred
};

inline constexpr uint32_t kPlatFileTypePreferred = 1u << 0;
inline constexpr int kPlatFileTypeCount = 19;

// The built-in table; the last record is the default (????/????).
extern const PlatFileType gPlatFileTypeTable[kPlatFileTypeCount];
// The copy that look-ups read, made and freed by the file layer. While it is
// null, look-ups read the built-in table.
extern PlatHandle gPlatFileTypes;

// A new handle holding a copy of the built-in table, or null when memory runs out.
PlatHandle PlatNewFileTypeTable();
// The first four characters after the last '.' (the whole name without one),
// A to Z lower-cased, first in the top byte; 0 for a null or empty name.
uint32_t PlatExtensionCode(const char* name);
// The record for the name's extension, else for the type (preferred records
// first), else the default record.
void PlatLookUpFileType(const char* name, PlatFourCharCode type, PlatFileType* out);
