// Name helpers of the file layer.
#include "platform/files/plat_file_names.h"

#include <cstdint>

#include "platform/runtime/plat_file_type.h"

namespace {

// Unicode code points of Windows-1252 bytes 0x80-0x9F; the five unassigned
// bytes keep their C1 control code points so that every byte round-trips.
const uint16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

uint32_t CodePointOf(uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHigh1252[byte - 0x80];
  return byte;
}

// The inverse of CodePointOf, or -1 when no byte stands for cp. Code points 0x80 to 0x9F go
// through the table too, so 0x81 gives 0x81 (it is an entry there) but 0x80 gives -1.
int ByteOfCodePoint(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHigh1252[i] == cp) return 0x80 + i;
  }
  return -1;
}

// Folds ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 sequences pass
// unchanged.
char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Writes three bytes at most, so cp must be below 0x10000; the table's values are. For example
// 0x20AC becomes E2 82 AC.
void PlatAppendUtf8(std::string* out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes the sequence at *i, which must be below s.size(). On success *i moves past it; on
// failure neither *i nor *cp changes.
bool PlatDecodeUtf8(std::string_view s, size_t* i, uint32_t* cp) {
  uint8_t b = static_cast<uint8_t>(s[*i]);
  int extra = 0;
  uint32_t value = 0;
  if (b < 0x80) {
    value = b;
  } else if ((b & 0xE0) == 0xC0 && b >= 0xC2) {
    extra = 1;
    value = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    value = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0 && b <= 0xF4) {
    extra = 3;
    value = b & 0x07;
  } else {
    return false;
  }
  // *i + extra is the index of the last byte needed, so a sequence cut off by the end of the text
  // fails before it is read.
  if (extra > 0 && *i + static_cast<size_t>(extra) >= s.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    uint8_t c = static_cast<uint8_t>(s[*i + static_cast<size_t>(k)]);
    if ((c & 0xC0) != 0x80) return false;
    value = (value << 6) | (c & 0x3F);
  }
  // Refuses overlong forms, surrogates and values above 0x10FFFF; overlong two-byte forms already
  // failed at the 0xC2 bound.
  if ((extra == 2 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
      (extra == 3 && (value < 0x10000 || value > 0x10FFFF))) {
    return false;
  }
  *i += static_cast<size_t>(extra) + 1;
  *cp = value;
  return true;
}

bool PlatNameLess(const std::string& a, const std::string& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = static_cast<uint8_t>(FoldChar(a[i]));
    uint8_t y = static_cast<uint8_t>(FoldChar(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Names that differ only in case still need a fixed order: "A" sorts before "a", and only
  // identical names compare equal.
  return a < b;
}

std::string PlatFoldAscii(const std::string& name) {
  std::string out = name;
  for (char& c : out) c = FoldChar(c);
  return out;
}

bool PlatIsValidUtf8(const std::string& name) {
  size_t i = 0;
  uint32_t cp = 0;
  while (i < name.size()) {
    if (!PlatDecodeUtf8(name, &i, &cp)) return false;
  }
  return true;
}

std::string PlatWindows1252ToUtf8(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) PlatAppendUtf8(&out, CodePointOf(static_cast<uint8_t>(c)));
  return out;
}

// All or nothing: one malformed sequence or one character without a byte returns the whole name as
// it was. C3 A9 becomes E9.
std::string PlatDiskNameToData(const std::string& name) {
  std::string out;
  size_t i = 0;
  bool changed = false;
  while (i < name.size()) {
    uint32_t cp = 0;
    if (!PlatDecodeUtf8(name, &i, &cp)) return name;
    int byte = ByteOfCodePoint(cp);
    if (byte < 0) return name;
    if (cp >= 0x80) changed = true;
    out.push_back(static_cast<char>(byte));
  }
  return changed ? out : name;
}

// A name that already reads as UTF-8 is kept, so the bytes C3 A9 stay, while a lone E9 becomes C3
// A9.
std::string PlatDataNameToDisk(const std::string& name) {
  return PlatIsValidUtf8(name) ? name : PlatWindows1252ToUtf8(name);
}

void PlatFileTypeOfName(const char* name, PlatFourCharCode type, PlatFourCharCode* outType,
                        PlatFourCharCode* outCreator) {
  PlatFileType record;
  PlatLookUpFileType(name, type, &record);
  *outType = record.type;
  *outCreator = record.creator;
}
