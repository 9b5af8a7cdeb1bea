// Numbers in a COLLADA document: printf %g with precision 6, except the
// non-finite values, which the COLLADA schema spells NaN, INF and -INF
// (printf's nan, -nan, inf and -inf would make importers drop the values).
// [first, last) must hold kNumberTextCapacity characters.
#pragma once

#include <cmath>
#include <cstring>

#include "export/number_text.h"

namespace telvane {

inline char* WriteColladaNonFinite(char* first, double value) {
  const char* text = std::isnan(value) ? "NaN" : (value > 0 ? "INF" : "-INF");
  const size_t length = std::strlen(text);
  std::memcpy(first, text, length);
  return first + length;
}

inline char* WriteColladaNumber(char* first, char* last, double value) {
  return std::isfinite(value) ? WriteGeneral6(first, last, value)
                              : WriteColladaNonFinite(first, value);
}

// The text of the double the float widens to.
inline char* WriteColladaNumber(char* first, char* last, float value) {
  return std::isfinite(value) ? WriteGeneral6(first, last, value)
                              : WriteColladaNonFinite(first, value);
}

}  // namespace telvane
