/*
 * Names gap reasons for display and tallies sample timings, each sample counted once, in the first
 * class its flags match.
 */
#include "capture/sample_timing.h"

namespace telvane {

const char* GapReasonText(GapReason reason) {
  switch (reason) {
    case GapReason::TooLate:
      return "too late to locate";
    case GapReason::None:
      break;
  }
  // GapReason::None, and any reason byte outside the enum that GapReasonOf can yield, ends up
  // here.
  return "unknown";
}

void CountTiming(const SampleTiming& timing, TimingCounts& counts) {
  if ((timing.Flags & kSampleGap) != 0) {
    ++counts.Gap;
  } else if ((timing.Flags & kSampleFilled) != 0) {
    ++counts.Filled;
  } else if ((timing.Flags & kSampleLate) != 0) {
    ++counts.Late;
  } else {
    ++counts.OnTime;
  }
}

TimingCounts CountTimings(std::span<const SampleTiming> timings) {
  TimingCounts counts;
  for (const SampleTiming& timing : timings) CountTiming(timing, counts);
  return counts;
}

}  // namespace telvane
