// When each recorded sample was taken: the runtime time it describes, how
// late the capture thread was for it, and whether it was taken late, filled
// in after a late wake-up, or could not be taken at all.
#pragma once

#include <cstdint>
#include <span>

namespace telvane {

struct SampleTiming {
  double RuntimeTime;  // seconds on the runtime's clock that the sample describes
  float LateSeconds;   // how long after its grid point the sample was taken
  uint32_t Flags;      // kSampleLate, kSampleFilled, kSampleGap, and a gap's reason
};

// Taken more than half an interval after its grid point.
inline constexpr uint32_t kSampleLate = 1u << 0;
// Taken after a later grid point was already due: the thread woke late by
// more than one interval and took the points it had missed. Poses are for the
// point's own time; inputs are those read at the wake-up.
inline constexpr uint32_t kSampleFilled = 1u << 1;
// Could not be taken: the sample repeats the one before it with the point's
// time, and the reason sits in the bits of kSampleGapReasonMask.
inline constexpr uint32_t kSampleGap = 1u << 2;
inline constexpr uint32_t kSampleGapReasonShift = 8;
inline constexpr uint32_t kSampleGapReasonMask = 0xFFu << kSampleGapReasonShift;

enum class GapReason : uint32_t {
  None = 0,
  // The point lies further in the past than a runtime can be asked about.
  TooLate = 1,
};

inline uint32_t GapFlags(GapReason reason) {
  return kSampleGap | (static_cast<uint32_t>(reason) << kSampleGapReasonShift);
}

inline GapReason GapReasonOf(uint32_t flags) {
  return static_cast<GapReason>((flags & kSampleGapReasonMask) >> kSampleGapReasonShift);
}

// "too late to locate".
const char* GapReasonText(GapReason reason);

// How many samples of a recording were taken on time, late, filled in late,
// or are gaps. Each sample counts once, in the first of gap, filled, late and
// on time that applies.
struct TimingCounts {
  uint64_t OnTime = 0;
  uint64_t Late = 0;
  uint64_t Filled = 0;
  uint64_t Gap = 0;
};

void CountTiming(const SampleTiming& timing, TimingCounts& counts);
TimingCounts CountTimings(std::span<const SampleTiming> timings);

}  // namespace telvane
