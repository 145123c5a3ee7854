/*
 * Looks up type and creator codes for a file by name. PlatExtensionCode packs the extension into
 * one 32-bit number in the same layout as the table's codes, so PlatLookUpFileType matches with a
 * plain integer compare. The look-up scans gPlatFileTypes when that handle holds at least one
 * record, and the built-in table otherwise.
 */
#include "platform/runtime/plat_file_type.h"

namespace {

constexpr PlatFourCharCode C(const char (&text)[5]) { return PlatMakeFourCharCode(text); }
constexpr uint32_t kYes = kPlatFileTypePreferred;

}  // namespace

// Order matters: the first match wins where no match is preferred, and the last record is the
// fallback. "png" finds PNGf by its flag, while the type "PNG " still finds its own record.
const PlatFileType gPlatFileTypeTable[kPlatFileTypeCount] = {
    {C("TEXT"), C("ttxt"), C("txt\0"), kYes}, {C("TEXT"), C("ttxt"), C("text"), 0},
    {C("TEXT"), C("CWIE"), C("c\0\0\0"), 0},  {C("TEXT"), C("CWIE"), C("cp\0\0"), 0},
    {C("TEXT"), C("CWIE"), C("cpp\0"), 0},    {C("TEXT"), C("CWIE"), C("h\0\0\0"), 0},
    {C("TEXT"), C("CWIE"), C("hp\0\0"), 0},   {C("TEXT"), C("CWIE"), C("hpp\0"), 0},
    {C("PNGf"), C("ogle"), C("png\0"), kYes}, {C("PNG "), C("ogle"), C("png\0"), 0},
    {C("GIFf"), C("ogle"), C("gif\0"), kYes}, {C("GIF "), C("ogle"), C("gif\0"), 0},
    {C("JPEG"), C("ogle"), C("jpg\0"), kYes}, {C("JPEG"), C("ogle"), C("jpeg"), 0},
    {C("BMPf"), C("ogle"), C("bmp\0"), kYes}, {C("BMP "), C("ogle"), C("bmp\0"), 0},
    {C("PICT"), C("ttxt"), C("pct\0"), kYes}, {C("PICT"), C("ttxt"), C("pict"), 0},
    {C("????"), C("????"), 0, 0},
};

PlatHandle gPlatFileTypes = nullptr;

PlatHandle PlatNewFileTypeTable() {
  PlatHandle handle = PlatAllocHandle(sizeof gPlatFileTypeTable);
  if (handle != nullptr) PlatMoveBytes(handle->data, gPlatFileTypeTable, sizeof gPlatFileTypeTable);
  return handle;
}

// "Notes.TXT" gives 0x74787400, and "a.textile" is cut to "text". A name ending in '.' gives 0, as
// if it had no extension.
uint32_t PlatExtensionCode(const char* name) {
  if (name == nullptr) return 0;
  const char* start = name;
  for (const char* at = name; *at != '\0'; ++at) {
    if (*at == '.') start = at + 1;
  }
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i) {
    uint8_t c = static_cast<uint8_t>(start[i]);
    if (c == 0) break;
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
    // Shorter extensions leave the low bytes zero, matching the "\0" padding in the table.
    code |= uint32_t{c} << (24 - 8 * i);
  }
  return code;
}

void PlatLookUpFileType(const char* name, PlatFourCharCode type, PlatFileType* out) {
  const PlatFileType* table = gPlatFileTypeTable;
  uint32_t count = kPlatFileTypeCount;
  // The file layer's copy is read when it holds whole records.
  if (gPlatFileTypes != nullptr && gPlatFileTypes->data != nullptr &&
      PlatHandleSize(gPlatFileTypes) >= sizeof(PlatFileType)) {
    table = reinterpret_cast<const PlatFileType*>(gPlatFileTypes->data);
    count = PlatHandleSize(gPlatFileTypes) / sizeof(PlatFileType);
  }
  const uint32_t extension = PlatExtensionCode(name);
  // The type counts only when the name yields no code: "x.doc" with type TEXT gets the default
  // record, not a text one.
  const bool byExtension = extension != 0;
  const PlatFileType* first = nullptr;
  const PlatFileType* preferred = nullptr;
  for (uint32_t i = 0; i < count && preferred == nullptr; ++i) {
    const bool matches = byExtension ? table[i].extension == extension : table[i].type == type;
    if (!matches) continue;
    if (first == nullptr) first = &table[i];
    if ((table[i].flags & kPlatFileTypePreferred) != 0) preferred = &table[i];
  }
  // The size check above keeps count at 1 or more, so the last record exists in either table.
  const PlatFileType* found = preferred != nullptr ? preferred : first;
  *out = found != nullptr ? *found : table[count - 1];
}
