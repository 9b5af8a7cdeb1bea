// Numbers as text, exactly as printf's %g with precision 6 writes them (six
// significant digits, trailing zeros dropped, exponent from 1e-05 and 1e+06,
// nan, -nan, inf, -inf), independent of the process's locale.
#pragma once

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace telvane {

// Longest text: "-1.23457e-308" and the like, well inside this.
inline constexpr int kNumberTextCapacity = 32;

namespace number_text_detail {

// Values from 2^-23 to just below 2^19 (about 1.2e-07 to 524288, where
// nearly every value of a recording lies) are rounded to six significant
// digits here with exact integer arithmetic, several times faster than the
// general conversion; all other values go to std::to_chars. The value is
// m * 2^-s with a 24-bit (float) or 53-bit (double) m; scaled by 10^p it is
// the integer m * 10^p (below 2^93 for p up to 12) over 2^s, so the
// quotient, the remainder and with them the rounding (half to even on the
// exact value, as printf does) are exact. The texts equal std::to_chars' for
// every value of this range, both signs.
inline constexpr int kLowestFastBinaryExponent = -23;
inline constexpr int kHighestFastBinaryExponent = 18;

// The binary layout of the two formats.
template <typename Value>
struct Layout;
template <>
struct Layout<float> {
  using Bits = uint32_t;
  using Wide = uint64_t;  // m * 10^12 < 2^64
  static constexpr int kFractionBits = 23;
  static constexpr int kExponentBias = 127;
  static constexpr Bits kExponentMask = 0xFF;
};
template <>
struct Layout<double> {
  using Bits = uint64_t;
  using Wide = unsigned __int128;  // m * 10^12 < 2^93
  static constexpr int kFractionBits = 52;
  static constexpr int kExponentBias = 1023;
  static constexpr Bits kExponentMask = 0x7FF;
};

inline constexpr uint64_t kPowersOfTen[] = {
    1ull,           10ull,           100ull,          1000ull,      10000ull,
    100000ull,      1000000ull,      10000000ull,     100000000ull, 1000000000ull,
    10000000000ull, 100000000000ull, 1000000000000ull};

// floor(binaryExponent * log10(2)): the decimal exponent of every value with
// this binary exponent, or one less.
constexpr int LowestDecimalExponent(int binaryExponent) { return (binaryExponent * 78913) >> 18; }

// For each binary exponent of the fast range, the smallest mantissa (of the
// format's full mantissa, leading one included) whose value reaches the next
// power of ten: exactly ceil(10^d * 2^(kFractionBits - binaryExponent)) with
// d = LowestDecimalExponent + 1, held to 2^64 - 1 where no mantissa reaches
// it. A value's decimal exponent is LowestDecimalExponent, plus one from
// this mantissa on.
template <typename Value>
struct DecadeThresholds {
  uint64_t Mantissa[kHighestFastBinaryExponent - kLowestFastBinaryExponent + 1] = {};

  constexpr DecadeThresholds() {
    using Exact = unsigned __int128;
    for (int e = kLowestFastBinaryExponent; e <= kHighestFastBinaryExponent; ++e) {
      const int decade = LowestDecimalExponent(e) + 1;     // -6 to 6
      const int shift = Layout<Value>::kFractionBits - e;  // at most 75
      const Exact threshold =
          decade >= 0 ? Exact{kPowersOfTen[decade]} << shift
                      : ((Exact{1} << shift) + kPowersOfTen[-decade] - 1) / kPowersOfTen[-decade];
      Mantissa[e - kLowestFastBinaryExponent] =
          threshold > Exact{UINT64_MAX} ? UINT64_MAX : static_cast<uint64_t>(threshold);
    }
  }
};

template <typename Value>
inline constexpr DecadeThresholds<Value> kDecadeThresholds{};

// On success digits is 100000 to 999999 and exponent the decimal exponent of
// its first digit, from -7 to 5.
template <typename Value>
inline bool RoundToSixDigits(Value value, uint32_t& digits, int& exponent) {
  using L = Layout<Value>;
  typename L::Bits bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int binaryExponent =
      static_cast<int>((bits >> L::kFractionBits) & L::kExponentMask) - L::kExponentBias;
  if (binaryExponent < kLowestFastBinaryExponent || binaryExponent > kHighestFastBinaryExponent) {
    return false;  // zero, subnormal, very small or large, infinite or NaN
  }
  using Wide = typename L::Wide;
  const typename L::Bits one = typename L::Bits{1} << L::kFractionBits;
  const uint64_t mantissa = (bits & (one - 1)) | one;
  const int shift = L::kFractionBits - binaryExponent;  // 5 to 46 (float), 34 to 75 (double)
  int decimalExponent = LowestDecimalExponent(binaryExponent);
  if (mantissa >= kDecadeThresholds<Value>.Mantissa[binaryExponent - kLowestFastBinaryExponent]) {
    ++decimalExponent;
  }
  const Wide scaled = Wide{mantissa} * kPowersOfTen[5 - decimalExponent];
  uint64_t quotient = static_cast<uint64_t>(scaled >> shift);
  const Wide remainder = scaled & ((Wide{1} << shift) - 1);
  const Wide half = Wide{1} << (shift - 1);
  if (remainder > half || (remainder == half && (quotient & 1) != 0)) {
    ++quotient;
    if (quotient == 1000000) {  // 9.999996 and the like become 10
      quotient = 100000;
      ++decimalExponent;
    }
  }
  digits = static_cast<uint32_t>(quotient);
  exponent = decimalExponent;
  return true;
}

// "00" to "99".
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Two digits as they lie in memory, first digit in the low byte.
inline uint64_t DigitPair(uint32_t value) {
  uint16_t pair;
  std::memcpy(&pair, kDigitPairs + 2 * value, 2);
  return pair;
}

// The text of the six digits with the decimal exponent of the first, in the
// notation %g picks for it (exponent from -7 to 5): at most 12 characters.
// The digits are kept in one 64-bit word, first digit in the low byte, and
// copied out as whole words (so it needs 16 bytes of room): assembling them
// in a small array instead makes every 8-byte copy wait for the array's
// 2-byte stores, which dominated the export's formatting time.
inline char* WriteSixDigits(char* first, bool negative, uint32_t digits, int exponent) {
  static_assert(std::endian::native == std::endian::little);
  const uint32_t high = digits / 10000;  // 10 to 99
  const uint32_t low = digits % 10000;
  const uint32_t middle = low / 100;
  const uint32_t last = low % 100;
  const uint64_t text = DigitPair(high) | DigitPair(middle) << 16 | DigitPair(last) << 32;
  // Trailing zeros are dropped.
  int length;
  if (last != 0) {
    length = last % 10 != 0 ? 6 : 5;
  } else if (middle != 0) {
    length = middle % 10 != 0 ? 4 : 3;
  } else {
    length = high % 10 != 0 ? 2 : 1;
  }
  // The digits from the n-th on.
  auto from = [text](int n) { return text >> (8 * n); };
  *first = '-';
  first += negative ? 1 : 0;
  if (exponent < -4) {  // -7 to -5 here: "1.5e-05"
    *first++ = static_cast<char>(text);
    if (length > 1) {
      *first++ = '.';
      const uint64_t rest = from(1);
      std::memcpy(first, &rest, 8);
      first += length - 1;
    }
    const char exponentText[] = {'e', '-', '0', static_cast<char>('0' - exponent)};
    std::memcpy(first, exponentText, 4);
    return first + 4;
  }
  if (exponent < 0) {  // "0.000123457"
    std::memcpy(first, "0.000000", 8);
    first += 1 - exponent;
    std::memcpy(first, &text, 8);
    return first + length;
  }
  // "12.3457", "524288": exponent + 1 digits before the point.
  const int whole = exponent + 1;
  std::memcpy(first, &text, 8);
  first += whole;
  if (length > whole) {
    *first++ = '.';
    const uint64_t rest = from(whole);
    std::memcpy(first, &rest, 8);
    first += length - whole;
  }
  return first;
}

}  // namespace number_text_detail

// Writes value into [first, last) and returns the end of the text.
inline char* WriteGeneral6(char* first, char* last, double value) {
  uint32_t digits;
  int exponent;
  if (last - first < 16 || !number_text_detail::RoundToSixDigits(value, digits, exponent)) {
    return std::to_chars(first, last, value, std::chars_format::general, 6).ptr;
  }
  return number_text_detail::WriteSixDigits(first, value < 0, digits, exponent);
}

// A float is written as the double it widens to, as printf receives it.
inline char* WriteGeneral6(char* first, char* last, float value) {
  uint32_t digits;
  int exponent;
  if (last - first < 16 || !number_text_detail::RoundToSixDigits(value, digits, exponent)) {
    return std::to_chars(first, last, static_cast<double>(value), std::chars_format::general, 6)
        .ptr;
  }
  return number_text_detail::WriteSixDigits(first, value < 0, digits, exponent);
}

inline char* WriteUnsigned(char* first, char* last, uint32_t value) {
  return std::to_chars(first, last, value).ptr;
}

inline char* WriteSigned(char* first, char* last, int32_t value) {
  return std::to_chars(first, last, value).ptr;
}

}  // namespace telvane
