// Numbers as text, exactly as printf's %g with precision 6 writes them (six
// significant digits, trailing zeros dropped, exponent from 1e-05 and 1e+06,
// nan, -nan, inf, -inf), independent of the process's locale.
#pragma once

#include <charconv>
#include <cstdint>

// Longest text: "-1.23457e-308" and the like, well inside this.
inline constexpr int kNumberTextCapacity = 32;

// Writes value into [first, last) and returns the end of the text.
inline char* WriteGeneral6(char* first, char* last, double value) {
  return std::to_chars(first, last, value, std::chars_format::general, 6).ptr;
}

// A float is written as the double it widens to, as printf receives it.
inline char* WriteGeneral6(char* first, char* last, float value) {
  return WriteGeneral6(first, last, static_cast<double>(value));
}

inline char* WriteUnsigned(char* first, char* last, uint32_t value) {
  return std::to_chars(first, last, value).ptr;
}

inline char* WriteSigned(char* first, char* last, int32_t value) {
  return std::to_chars(first, last, value).ptr;
}
