#pragma once
// The library's own bounded print engine. It writes at most size - 1 characters
// and a NUL. Its rules differ from the C library's: a sign goes before the padded
// digit field, '-' justifies texts only, a width shorter than a text cuts it, and
// every integer conversion uses the low 32 bits of its argument ('h' 16 bits).
#include <cstdarg>
#include <cstddef>

// No printf format checking: '%#s' takes a length-prefixed string and 'q' is a
// length, which the compiler's printf rules would reject.
char* PlatFormatString(char* buffer, size_t size, const char* format, ...);
char* PlatFormatStringArgs(char* buffer, size_t size, const char* format, va_list args);
