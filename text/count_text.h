// A count with its noun, singular or plural: "1 sample", "2 samples".
#pragma once

#include <cstdint>
#include <string>

namespace telvane {

inline std::string CountOf(std::uint64_t count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

}  // namespace telvane
