// The capture side served on the caller's thread, at times the caller
// chooses: the frame loop's windows can then be tested without a thread and
// without waiting.
#pragma once

#include <cstdint>

#include "capture/capture_thread.h"

namespace telvane {

struct InlineCapture {
  CaptureShared Shared;
  CaptureSide Side;
  int64_t Start = 0;     // monotonic nanoseconds of the first wake
  double Elapsed = 0.0;  // seconds since then
  int64_t Now = 0;       // of the last wake
};

// Ready to serve session at rate (kEveryFrame: one sample per drawn frame).
void StartInlineCapture(InlineCapture& capture, ovrSession session, double rate);

// One wake of the capture side, seconds after the previous one (the first:
// at the monotonic clock's reading). Each wake comes a microsecond after the
// time asked for, as a real one does: a grid point due then is taken then.
void ServeInlineCapture(InlineCapture& capture, double seconds);

}  // namespace telvane
