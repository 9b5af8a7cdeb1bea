#include "export/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace telvane {

namespace {

std::string General6(double value) {
  char text[kNumberTextCapacity];
  return std::string(text, WriteGeneral6(text, text + sizeof text, value));
}

std::string General6(float value) {
  char text[kNumberTextCapacity];
  return std::string(text, WriteGeneral6(text, text + sizeof text, value));
}

std::string Printf(double value) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%g", value);
  return std::string(text, static_cast<std::size_t>(length));
}

float FloatFromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

const std::vector<double> kDoubles = {
    0.0,
    -0.0,
    0.5,
    1.0 / 3.0,
    -0.7071068,
    12.3456789,
    100000.0,
    999999.0,
    999999.4,
    999999.5,  // a tie at the sixth digit, rounding to 1e+06
    999999.6,
    1000000.0,
    1234567.0,
    9999995.0,
    0.0001,
    0.00001,
    0.000099999949,
    0.00009999995,  // rounds up into the next decade and changes notation
    1.5e-5,
    123456.5,
    2.5,
    -1e100,
    1e-100,
    std::numeric_limits<double>::max(),
    std::numeric_limits<double>::lowest(),
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
};

TEST(NumberText, DoublesMatchPrintfG) {
  for (double value : kDoubles) {
    EXPECT_EQ(General6(value), Printf(value)) << Printf(value);
  }
}

TEST(NumberText, KnownTexts) {
  struct Case {
    double Value;
    const char* Text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {0.5, "0.5"},
      {1.0 / 3.0, "0.333333"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {1234567.0, "1.23457e+06"},
      {999999.5, "1e+06"},
      {-0.7071068, "-0.707107"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
      {-std::numeric_limits<double>::denorm_min(), "-4.94066e-324"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(General6(c.Value), c.Text);
  }
}

// Floats are written as the double they widen to; sweep the whole float
// range (every sign, exponent and many mantissas) against printf.
TEST(NumberText, FloatsMatchPrintfGAcrossTheirRange) {
  for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 65521) {
    const float value = FloatFromBits(static_cast<uint32_t>(bits));
    ASSERT_EQ(General6(value), Printf(value)) << "bits " << bits;
  }
}

// The common magnitudes (about 3e-08 to 2e+06, both signs) take a faster
// path of their own: sweep them densely, across both ends of that path.
TEST(NumberText, FloatsOfCommonMagnitudesMatchPrintfG) {
  const uint32_t lowest = 0x33000000u;   // 2^-25
  const uint32_t highest = 0x4A000000u;  // 2^21
  for (uint32_t sign : {0u, 0x80000000u}) {
    for (uint32_t bits = lowest; bits < highest; bits += 1021) {
      const float value = FloatFromBits(sign | bits);
      ASSERT_EQ(General6(value), Printf(value)) << "bits " << (sign | bits);
    }
  }
}

double DoubleFromBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Doubles of the common magnitudes (the COLLADA angles in degrees) take the
// faster path too: random mantissas across both ends of it, both signs, and
// the products the COLLADA writer forms from float angles.
TEST(NumberText, DoublesOfCommonMagnitudesMatchPrintfG) {
  std::mt19937_64 random(20261217);
  for (int exponent = -26; exponent <= 21; ++exponent) {
    for (int i = 0; i < 20000; ++i) {
      const uint64_t bits = (uint64_t(exponent + 1023) << 52) | (random() & ((1ull << 52) - 1));
      for (uint64_t sign : {0ull, 1ull << 63}) {
        const double value = DoubleFromBits(sign | bits);
        ASSERT_EQ(General6(value), Printf(value)) << "bits " << (sign | bits);
      }
    }
  }
  for (uint32_t bits = 0x30000000u; bits < 0x40A00000u; bits += 4099) {  // up to 5 radians
    const double degrees = static_cast<double>(FloatFromBits(bits)) * 57.29577957855229;
    ASSERT_EQ(General6(degrees), Printf(degrees)) << "float bits " << bits;
  }
}

// Exact ties at the sixth digit go to the even neighbour, and nines round up
// into the next decade, as printf does.
TEST(NumberText, DoubleRoundingCases) {
  std::vector<double> cases = {9.9999950000000001, 9.999995, 99999.95, 999999.5, 0.99999949999,
                               1.0000005,          1e-7,     1.2e-7,   0.0001,   0.00009999995};
  for (int k = 100000; k < 524288; k += 7) cases.push_back(k + 0.5);
  for (int k = 10000; k < 100000; k += 3) {
    cases.push_back(k + 0.25);
    cases.push_back(k + 0.75);
  }
  for (double k = 1; k < 1024; k += 1) cases.push_back(k / 1024.0);
  for (double value : cases) {
    ASSERT_EQ(General6(value), Printf(value));
    ASSERT_EQ(General6(-value), Printf(-value));
  }
  EXPECT_EQ(General6(100000.5), "100000");
  EXPECT_EQ(General6(100001.5), "100002");
  EXPECT_EQ(General6(10000.25), "10000.2");
}

TEST(NumberText, FloatRoundingCases) {
  const float cases[] = {
      12.3456789f,
      1e-5f,
      0.0001f,
      0.00009999995f,
      1.2e-7f,
      0.0009765625f,  // 2^-10: a tie at the seventh digit, kept even
      1.953125f,      // a tie, kept even
      0.1953125f,
      100000.5f,  // ties, to the even neighbour both ways
      100001.5f,
      262144.5f,
      262145.5f,
      524287.97f,
      524288.0f,
      9.999996f,  // rounds up into the next decade
      99999.95f,
      0.99999994f,
      999999.5f,
      -0.0f,
      -0.7071068f,
      std::numeric_limits<float>::max(),
      std::numeric_limits<float>::min(),
      std::numeric_limits<float>::denorm_min(),
      -std::numeric_limits<float>::quiet_NaN(),
      std::numeric_limits<float>::infinity(),
  };
  for (float value : cases) {
    EXPECT_EQ(General6(value), Printf(value));
  }
  EXPECT_EQ(General6(0.0009765625f), "0.000976562");
  EXPECT_EQ(General6(100001.5f), "100002");
  EXPECT_EQ(General6(9.999996f), "10");
}

// A buffer too short for the fast path's longest text still gets the full
// conversion, which respects its end.
TEST(NumberText, FloatIntoAShortBuffer) {
  char text[8];
  char* end = WriteGeneral6(text, text + sizeof text, 0.5f);
  EXPECT_EQ(std::string(text, end), "0.5");
}

TEST(NumberText, IntegersInDecimal) {
  char text[kNumberTextCapacity];
  EXPECT_EQ(std::string(text, WriteUnsigned(text, text + sizeof text, 0)), "0");
  EXPECT_EQ(std::string(text, WriteUnsigned(text, text + sizeof text, 257)), "257");
  EXPECT_EQ(std::string(text, WriteUnsigned(text, text + sizeof text, 4294967295u)), "4294967295");
  EXPECT_EQ(std::string(text, WriteSigned(text, text + sizeof text, -2147483647 - 1)),
            "-2147483648");
}

// The text keeps its decimal point whatever locale the process runs in.
TEST(NumberText, IgnoresTheProcessLocale) {
  const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8",  "de_DE",      "fr_FR.UTF-8",
                                "fr_FR.utf8",  "nl_NL.UTF-8", "ru_RU.UTF-8"};
  const char* chosen = nullptr;
  for (const char* name : commaLocales) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  const std::string printed = Printf(0.5);
  const std::string written = General6(0.5);
  const std::string large = General6(1234567.0);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(printed, "0,5") << chosen;  // the locale really is in effect
  EXPECT_EQ(written, "0.5");
  EXPECT_EQ(large, "1.23457e+06");
}

}  // namespace

}  // namespace telvane
