/*
 * Serves the capture side by hand. StartInlineCapture sets the rate on both halves, and each
 * ServeInlineCapture advances a virtual monotonic time and serves one wake at it.
 */
#include "tests/support/inline_capture.h"

#include <cmath>

namespace telvane {

void StartInlineCapture(InlineCapture& capture, ovrSession session, double rate) {
  capture.Side.Session = session;
  capture.Shared.Requests.Rate = rate;
  capture.Shared.Published.Rate = rate;
  capture.Start = 0;
  capture.Elapsed = 0.0;
}

void ServeInlineCapture(InlineCapture& capture, double seconds) {
  if (capture.Start == 0) {
    capture.Start = MonotonicNanoseconds();
  } else {
    capture.Elapsed += seconds;
  }
  // 1000 ns is the microsecond of lateness. For example, Elapsed 0.5 gives Start + 500000000 +
  // 1000.
  capture.Now = capture.Start + std::llround(capture.Elapsed * 1e9) + 1000;
  ServeCapture(capture.Side, capture.Shared, capture.Now);
}

}  // namespace telvane
