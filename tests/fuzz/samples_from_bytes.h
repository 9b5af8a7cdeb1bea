// A recording made from arbitrary bytes: the bytes fill whole samples one
// after another (every bit pattern is a valid sample: the record holds only
// floats, doubles and unsigned integers); a short tail fills the start of
// one more zeroed sample.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "capture/tracking_sample.h"

namespace telvane {

inline constexpr std::size_t kMostFuzzSamples = 64;

inline std::vector<TrackingSample> SamplesFromBytes(const uint8_t* data, std::size_t size) {
  const std::size_t count =
      std::min(kMostFuzzSamples, (size + sizeof(TrackingSample) - 1) / sizeof(TrackingSample));
  std::vector<TrackingSample> samples(count);
  if (count == 0) return samples;
  std::memset(static_cast<void*>(samples.data()), 0, count * sizeof(TrackingSample));
  std::memcpy(static_cast<void*>(samples.data()), data,
              std::min(size, count * sizeof(TrackingSample)));
  return samples;
}

}  // namespace telvane
