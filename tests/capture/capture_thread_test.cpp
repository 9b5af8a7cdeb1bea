#include "capture/capture_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "capture/recorder.h"
#include "tests/support/virtual_session.h"

namespace telvane {

// The thread records at 1000 Hz while this thread follows the recording as
// the frame loop does: through the published block, holding its view, and
// through views of its own, reading every sample counted so far.
TEST(CaptureThread, RecordsOnTheGridWhileAnotherThreadReadsTheRecording) {
  ovrSession session = OpenVirtualSession(VirtualHeadsetScenario{});
  ASSERT_NE(session, nullptr);
  CaptureThread thread;
  CaptureRequests requests;
  requests.Rate = 1000.0;
  StartCaptureThread(thread, session, requests);
  CaptureShared& shared = *thread.Shared;
  {
    std::lock_guard lock(shared.Mutex);
    shared.Requests.Recording = true;
    shared.Requests.RecordingNumber = 1;
  }

  SampleStorage follower;
  CapturePublished seen;
  double checked = -1.0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < until) {
    {
      std::lock_guard lock(shared.Mutex);
      seen = shared.Published;
    }
    if (seen.Block) follower.Block = seen.Block;
    // Every sample counted so far is whole: its time is on the grid.
    for (std::size_t k = 0; k < follower.size(); ++k) {
      ASSERT_EQ(follower[k].Time, static_cast<float>(static_cast<double>(k) / 1000.0)) << k;
    }
    RecordingView view = ViewSamples(follower);
    if (!view.Samples.empty()) checked = view.Samples.back().Time;
    std::this_thread::sleep_for(std::chrono::milliseconds(7));
  }
  {
    std::lock_guard lock(shared.Mutex);
    shared.Requests.Recording = false;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  StopCaptureThread(thread);

  EXPECT_GT(checked, 0.1);
  EXPECT_FALSE(shared.Published.Appending);
  // The recording and its timing agree, one entry per sample.
  ASSERT_GT(follower.size(), 200u);
  EXPECT_EQ(shared.Timing.size(), follower.size());
  CloseVirtualSession(session);
}

}  // namespace telvane
