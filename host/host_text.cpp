/*
 * Converts text both ways between Windows-1252 and UTF-8. Bytes below 0x80 and from 0xA0 up equal
 * their Unicode numbers, so only 0x80-0x9F go through the one table that both directions share.
 * Going out, an unassigned byte becomes U+FFFD; coming back, a character without a byte is left
 * out, so a round trip can lose text.
 */
#include "host/host_text.h"

#include "platform/files/plat_file_names.h"

namespace host {
namespace {

// Unicode characters of the bytes 0x80-0x9F; 0 where the byte is unassigned.
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

std::string Windows1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and miss the range
    // test.
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x80 && b < 0xA0) {
      // Unassigned bytes keep a visible stand-in rather than vanishing.
      PlatAppendUtf8(&out, kHighControls[b - 0x80] ? kHighControls[b - 0x80] : 0xFFFD);
    } else {
      PlatAppendUtf8(&out, b);
    }
  }
  return out;
}

bool CodePointToWindows1252(uint32_t cp, uint8_t& out) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
    out = static_cast<uint8_t>(cp);
    return true;
  }
  // The index is the byte less 0x80: U+20AC sits at 0 and gives 0x80. U+0080-U+009F are not in the
  // table and fail.
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] != 0 && kHighControls[i] == cp) {
      out = static_cast<uint8_t>(0x80 + i);
      return true;
    }
  }
  return false;
}

std::string Utf8ToWindows1252(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<uint8_t>(text[i]);
    uint32_t cp = 0;
    size_t len = 0;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      len = 4;
    } else {
      ++i;  // a stray continuation or invalid lead byte
      continue;
    }
    if (i + len > text.size()) break;
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      const auto c = static_cast<uint8_t>(text[i + k]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC, which is then
      // written as 0x80.
      cp = (cp << 6) | (c & 0x3F);
    }
    // Only the lead byte is skipped, since the byte that broke the sequence may itself start a
    // character.
    if (!ok) {
      ++i;
      continue;
    }
    i += len;
    uint8_t byte = 0;
    if (CodePointToWindows1252(cp, byte)) out += static_cast<char>(byte);
  }
  return out;
}

uint32_t NextUtf8(std::string_view text, size_t& i) {
  uint32_t cp = 0;
  if (PlatDecodeUtf8(text, &i, &cp)) return cp;
  ++i;
  return 0xFFFD;
}

}  // namespace host
