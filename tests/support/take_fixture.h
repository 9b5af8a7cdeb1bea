// The small take the take tests write: its description and evenly timed
// samples.
#pragma once

#include <cstddef>
#include <vector>

#include "capture/tracking_sample.h"
#include "takes/take_file.h"

namespace telvane {

inline TakeInfo ExampleTakeInfo() {
  TakeInfo info;
  info.ProgramVersion = "1.0";
  info.CreatedUtc = "2026-12-17T04:36:22Z";
  info.RuntimeLink = "Virtual headset";
  info.RuntimeVersion = "runtime-1.26.0";
  return info;
}

// count samples, sample i at time i / rate, everything else zero.
inline std::vector<TrackingSample> EvenlyTimedSamples(int count, float rate) {
  std::vector<TrackingSample> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) samples[static_cast<std::size_t>(i)].Time = i / rate;
  return samples;
}

}  // namespace telvane
