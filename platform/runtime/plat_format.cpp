/*
 * Formats text into a fixed buffer in one pass over the format string. PlatFormatStringArgs parses
 * each conversion into a Conversion and a Length, fetches the argument, and hands it to
 * WriteNumber or WriteText, or writes it directly. All output goes through a Sink, which drops the
 * excess, so parsing and argument reading go on to the end even when the buffer is full.
 */
#include "platform/runtime/plat_format.h"

#include <cstdint>

namespace {

// Collects output into the caller's buffer and drops what does not fit.
class Sink {
 public:
  // One byte is held back for the NUL: size 8 stores 7 characters. With size 0 nothing is written
  // at all, not even by Terminate.
  Sink(char* buffer, size_t size) : buffer_(buffer), capacity_(size == 0 ? 0 : size - 1) {}
  void Put(char c) {
    if (written_ < capacity_) buffer_[written_++] = c;
  }
  // A zero or negative count writes nothing, and the loop ends once the buffer is full, so a huge
  // width costs no more than the space left.
  void Repeat(char c, int64_t count) {
    for (int64_t i = 0; i < count && written_ < capacity_; ++i) buffer_[written_++] = c;
  }
  void Put(const char* text, int64_t count) {
    for (int64_t i = 0; i < count && written_ < capacity_; ++i) buffer_[written_++] = text[i];
  }
  size_t Written() const { return written_; }
  // Takes the same size as the constructor; written_ never passes size - 1, so the NUL always
  // fits.
  void Terminate(size_t size) {
    if (size != 0) buffer_[written_] = '\0';
  }

 private:
  char* buffer_;
  size_t capacity_;
  size_t written_ = 0;
};

enum class Length { kNone, kShort, kLong, kLongLong };

constexpr int64_t kMaxField = 0x7FFFFFFF;

// Leaves the pointer on the first non-digit. No digits give 0, so "%.d" means precision 0. Capping
// after each digit keeps the 64-bit value from overflowing however long the number is.
int64_t ReadDecimal(const char*& at) {
  int64_t value = 0;
  while (*at >= '0' && *at <= '9') {
    value = value * 10 + (*at - '0');
    if (value > kMaxField) value = kMaxField;
    ++at;
  }
  return value;
}

// Every integer argument is brought to 32 bits the same way.
uint32_t ReadInteger(va_list& args, Length length, bool isSigned) {
  switch (length) {
    case Length::kShort: {
      // A short arrives promoted to int. The low 16 bits 0xFFFF become -1 when signed and 65535
      // when unsigned.
      const unsigned raw = static_cast<unsigned>(va_arg(args, int));
      if (isSigned) return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(raw & 0xFFFF)));
      return raw & 0xFFFFu;
    }
    // The argument must be fetched at its full passed type even though only 32 bits are kept, or
    // the arguments after it would be misread.
    case Length::kLong:
      return static_cast<uint32_t>(static_cast<unsigned long>(va_arg(args, long)));
    case Length::kLongLong:
      return static_cast<uint32_t>(static_cast<unsigned long long>(va_arg(args, long long)));
    case Length::kNone:
      break;
  }
  return static_cast<uint32_t>(va_arg(args, int));
}

struct Conversion {
  bool left = false, plus = false, space = false, alternate = false, zero = false;
  int64_t width = -1;      // -1: none
  int64_t precision = -1;  // -1: none
};

// The sign is not counted in the width: "%6d" with -42 gives '-', four spaces and "42", seven
// characters in all. The left and alternate flags have no effect here.
void WriteNumber(Sink& out, const Conversion& conv, uint32_t magnitude, bool negative, unsigned base,
                 const char* digitSet) {
  if (conv.precision == 0 && magnitude == 0 && conv.space) {
    out.Put(' ');
    return;
  }
  char digits[32];
  int count = 0;
  // Digits come out lowest first and are written back in reverse. Zero yields none; the default
  // minimum of 1 supplies its single '0', and precision 0 prints no digit for it.
  for (uint32_t v = magnitude; v != 0; v /= base) digits[count++] = digitSet[v % base];
  const int64_t minimum = conv.precision < 0 ? 1 : conv.precision;
  const int64_t zeros = minimum > count ? minimum - count : 0;
  const int64_t field = zeros + count;
  if (negative) {
    out.Put('-');
  } else if (conv.plus && magnitude != 0) {
    out.Put('+');
  }
  if (conv.width > field) out.Repeat(conv.zero ? '0' : ' ', conv.width - field);
  out.Repeat('0', zeros);
  for (int i = count - 1; i >= 0; --i) out.Put(digits[i]);
}

// The width is both padding and limit: "hello" with width 3 gives "hel", and with width 8 and
// precision 2 gives six spaces and "he".
void WriteText(Sink& out, const Conversion& conv, const char* text, int64_t length) {
  const int64_t field = conv.width >= 0 ? conv.width : length;
  int64_t shown = field;
  if (conv.precision >= 0 && conv.precision < shown) shown = conv.precision;
  if (shown > length) shown = length;
  if (!conv.left) out.Repeat(' ', field - shown);
  out.Put(text, shown);
  if (conv.left) out.Repeat(' ', field - shown);
}

}  // namespace

char* PlatFormatStringArgs(char* buffer, size_t size, const char* format, va_list argList) {
  Sink out(buffer, size);
  va_list args;
  // Reading from a copy leaves the caller's list where it was; the copy needs its own va_end.
  va_copy(args, argList);
  const char* at = format;
  while (*at != '\0') {
    if (*at != '%') {
      out.Put(*at++);
      continue;
    }
    // Remembers the '%' so that an unfinished or unknown conversion can be copied out as written.
    const char* start = at++;
    if (*at == '%') {
      out.Put('%');
      ++at;
      continue;
    }
    Conversion conv;
    // Flags may come in any order and repeat. A leading '0' is taken here, so the width digits
    // that follow start at 1 to 9.
    for (;; ++at) {
      if (*at == '-') conv.left = true;
      else if (*at == '+') conv.plus = true;
      else if (*at == ' ') conv.space = true;
      else if (*at == '#') conv.alternate = true;
      else if (*at == '0') conv.zero = true;
      else break;
    }
    if (*at == '*') {
      const int value = va_arg(args, int);
      // A negative width from the arguments justifies to the left, as callers expect.
      if (value < 0) conv.left = true;
      // Widening before the negation keeps the smallest int from overflowing; its result,
      // 2147483648, is then capped to kMaxField.
      conv.width = value < 0 ? -static_cast<int64_t>(value) : value;
      if (conv.width > kMaxField) conv.width = kMaxField;
      ++at;
    } else if (*at >= '0' && *at <= '9') {
      conv.width = ReadDecimal(at);
    }
    if (*at == '.') {
      ++at;
      if (*at == '*') {
        const int value = va_arg(args, int);
        // A negative precision from the arguments counts as none given.
        conv.precision = value < 0 ? -1 : value;
        ++at;
      } else {
        conv.precision = ReadDecimal(at);
      }
    }
    Length length = Length::kNone;
    if (*at == 'h') {
      length = Length::kShort;
      ++at;
    } else if (*at == 'l') {
      ++at;
      length = Length::kLong;
      if (*at == 'l') {
        length = Length::kLongLong;
        ++at;
      }
    } else if (*at == 'L' || *at == 'q') {
      length = Length::kLongLong;
      ++at;
    }
    const char conversion = *at;
    if (conversion == '\0') {
      // The format ends inside a conversion: what there is stands as written.
      out.Put(start, at - start);
      break;
    }
    // Steps past the conversion letter first, so the default case below copies it too: "%5%" comes
    // out as "%5%".
    ++at;
    switch (conversion) {
      case 'd':
      case 'i': {
        const auto value = static_cast<int32_t>(ReadInteger(args, length, true));
        // Negating in unsigned arithmetic gives 2147483648 for the smallest int32_t, where signed
        // negation would overflow.
        const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        WriteNumber(out, conv, magnitude, value < 0, 10, "0123456789");
        break;
      }
      case 'u':
        WriteNumber(out, conv, ReadInteger(args, length, false), false, 10, "0123456789");
        break;
      case 'o':
        WriteNumber(out, conv, ReadInteger(args, length, false), false, 8, "01234567");
        break;
      case 'x':
        WriteNumber(out, conv, ReadInteger(args, length, false), false, 16, "0123456789abcdef");
        break;
      case 'X':
        WriteNumber(out, conv, ReadInteger(args, length, false), false, 16, "0123456789ABCDEF");
        break;
      case 'c':
        // Width and precision are ignored for a single character.
        out.Put(static_cast<char>(va_arg(args, int) & 0xFF));
        break;
      case 's': {
        // The first byte is the length, 6, in the same form as the '#' strings.
        static const unsigned char kNullCounted[] = "\6<NULL>";
        if (conv.alternate) {
          const auto* counted = va_arg(args, const unsigned char*);
          if (counted == nullptr) counted = kNullCounted;
          WriteText(out, conv, reinterpret_cast<const char*>(counted + 1), counted[0]);
        } else {
          const char* text = va_arg(args, const char*);
          if (text == nullptr) text = "<NULL>";
          // The whole text is measured before any cut, so it must end in a NUL even when a
          // precision is given.
          int64_t textLength = 0;
          while (text[textLength] != '\0') ++textLength;
          WriteText(out, conv, text, textLength);
        }
        break;
      }
      case 'p': {
        // Keeps the low 32 bits and always writes eight digits: 0x7F001234ABCD prints as
        // 0x1234ABCD.
        const auto value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(va_arg(args, void*)));
        static const char kHex[] = "0123456789ABCDEF";
        out.Put('0');
        out.Put('x');
        for (int shift = 28; shift >= 0; shift -= 4) out.Put(kHex[(value >> shift) & 0xF]);
        break;
      }
      case 'n': {
        // Stores the count of characters kept, not those dropped, and always through an int32_t
        // pointer whatever length was given.
        int32_t* target = va_arg(args, int32_t*);
        if (target != nullptr) *target = static_cast<int32_t>(out.Written());
        break;
      }
      default:
        out.Put(start, at - start);
        break;
    }
  }
  va_end(args);
  out.Terminate(size);
  return buffer;
}

char* PlatFormatString(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PlatFormatStringArgs(buffer, size, format, args);
  va_end(args);
  return buffer;
}
