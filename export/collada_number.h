// Numbers in a COLLADA document: printf %g with precision 6, except the
// non-finite values, which the COLLADA schema spells NaN, INF and -INF
// (printf's nan, -nan, inf and -inf would make importers drop the values).
#pragma once

#include <cmath>
#include <cstring>

#include "export/number_text.h"

inline char* WriteColladaNumber(char* first, char* last, double value) {
  if (std::isfinite(value)) return WriteGeneral6(first, last, value);
  const char* text = std::isnan(value) ? "NaN" : (value > 0 ? "INF" : "-INF");
  const size_t length = std::strlen(text);
  std::memcpy(first, text, length);
  return first + length;
}

inline char* WriteColladaNumber(char* first, char* last, float value) {
  return WriteColladaNumber(first, last, static_cast<double>(value));
}
