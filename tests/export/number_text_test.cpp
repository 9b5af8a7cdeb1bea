#include "export/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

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
  const float specials[] = {12.3456789f,
                            1e-5f,
                            999999.5f,
                            -0.0f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            -std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
  for (float value : specials) {
    EXPECT_EQ(General6(value), Printf(value));
  }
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
