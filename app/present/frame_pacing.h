// Pacing of the frame loop where presenting does not wait for the vertical
// blank (a virtual X server has none, and some drivers accept swap interval 1
// without honouring it): the loop then sleeps to keep one frame per refresh
// period instead of spinning a core.
#pragma once

#include <cstdint>

namespace telvane {

inline constexpr int kFallbackRefreshRate = 90;

// The display's refresh rate when it is known (above 0), else 90 Hz.
int PacingRate(int displayRefreshRate);

struct FramePacer {
  int64_t Period = 0;        // counter ticks per frame
  int64_t NextDeadline = 0;  // counter value the next frame should not end before
};

// A pacer whose first deadline is one period after now.
FramePacer CreateFramePacer(int rate, int64_t frequency, int64_t now);

// Counter ticks to wait after a frame that ended at now, and the deadline
// moved on by one period. The cadence is kept across ordinary lateness, but a
// frame more than one period late restarts it from now, so that a stall (a
// modal dialog, an export) is not followed by a burst of unpaced frames.
int64_t TicksToWait(FramePacer& pacer, int64_t now);

// Whether presenting waits for the vertical blank, judged from the first
// frames of the run.
inline constexpr int kProbeFrames = 30;

struct VsyncProbe {
  double Periods[kProbeFrames] = {};  // seconds between consecutive frame ends
  int Count = 0;
  bool Decided = false;
  bool NeedsPacing = false;
};

// A probe already decided: pacing is needed when the swap interval could not
// be set at all.
VsyncProbe CreateVsyncProbe(bool swapIntervalSet);

// Takes the seconds between the ends of two consecutive frames. Once
// kProbeFrames are in, decides by their median: frames closer together than
// half a refresh period mean presenting did not wait.
void ObserveFramePeriod(VsyncProbe& probe, double seconds, int refreshRate);

}  // namespace telvane
