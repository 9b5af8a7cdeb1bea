/*
 * Computes the frame loop's wait after each frame from a fixed tick period, and decides once, from
 * the median spacing of the first frames, whether that pacing is needed.
 */
#include "app/present/frame_pacing.h"

#include <algorithm>

namespace telvane {

int PacingRate(int displayRefreshRate) {
  return displayRefreshRate > 0 ? displayRefreshRate : kFallbackRefreshRate;
}

FramePacer CreateFramePacer(int rate, int64_t frequency, int64_t now) {
  FramePacer pacer;
  // Both max calls keep the period at least one tick and avoid a division by zero; for example,
  // frequency 1,000,000 at 90 Hz gives 11111 ticks.
  pacer.Period = std::max<int64_t>(1, frequency / std::max(1, rate));
  pacer.NextDeadline = now + pacer.Period;
  return pacer;
}

int64_t TicksToWait(FramePacer& pacer, int64_t now) {
  const int64_t deadline = pacer.NextDeadline;
  if (now < deadline) {
    pacer.NextDeadline = deadline + pacer.Period;
    return deadline - now;
  }
  // For example, with period 100 and deadline 1000, now 1050 gives a next deadline of 1100, while
  // now 1250 gives 1350.
  pacer.NextDeadline =
      (now - deadline < pacer.Period) ? deadline + pacer.Period : now + pacer.Period;
  return 0;
}

VsyncProbe CreateVsyncProbe(bool swapIntervalSet) {
  VsyncProbe probe;
  if (!swapIntervalSet) {
    probe.Decided = true;
    probe.NeedsPacing = true;
  }
  return probe;
}

void ObserveFramePeriod(VsyncProbe& probe, double seconds, int refreshRate) {
  if (probe.Decided) return;
  probe.Periods[probe.Count++] = seconds;
  if (probe.Count < kProbeFrames) return;
  double sorted[kProbeFrames];
  std::copy(probe.Periods, probe.Periods + kProbeFrames, sorted);
  std::nth_element(sorted, sorted + kProbeFrames / 2, sorted + kProbeFrames);
  const double median = sorted[kProbeFrames / 2];
  // At 90 Hz the threshold is about 5.6 ms; a median under it means the swaps returned without
  // waiting.
  probe.NeedsPacing = median < 0.5 / static_cast<double>(PacingRate(refreshRate));
  probe.Decided = true;
}

}  // namespace telvane
