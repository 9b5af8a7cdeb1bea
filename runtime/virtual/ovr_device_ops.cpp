// The virtual headset's trackers, hand joints and gaze.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "runtime/virtual/body_model.h"
#include "runtime/virtual/headset_state.h"
#include "runtime/virtual/virtual_ops.h"

namespace telvane::virtual_headset {

namespace {

// Copies text into a fixed field, cut to fit and NUL-terminated.
void CopyText(char* field, std::size_t fieldBytes, const std::string& text) {
  // Subtracting one keeps a byte free for the terminator, so fieldBytes must be at least 1. For
  // example, a 10-byte text in an 8-byte field copies 7 bytes and writes NUL at index 7.
  const std::size_t length = std::min(text.size(), fieldBytes - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

}  // namespace

void ReadDevices(ovrSession session, double absTime, DeviceReadings* readings) {
  if (readings == nullptr || !IsLiveSession(session)) return;
  const VirtualHeadsetScenario& scenario = HeadsetState().Scenario;
  // A finite absTime above zero is answered for that instant. Zero, a negative value, NaN or an
  // infinity falls back to the runtime clock.
  const double t = std::isfinite(absTime) && absTime > 0.0 ? absTime : RuntimeClock();
  const PlayRegion region = PlayRegionOf(scenario);
  uint32_t listed = 0;
  readings->Count = 0;
  for (const VirtualTracker& tracker : scenario.Trackers) {
    // A tracker is present on the half-open interval [From, Until), so a From at or after Until
    // means it never appears.
    if (t < tracker.From || t >= tracker.Until) continue;
    ++listed;
    // Trackers that find no free slot are still counted in listed, so LeftOut below can report how
    // many were dropped.
    if (readings->Count == kMaxTrackedDevices) continue;
    DeviceReading& reading = readings->Devices[readings->Count++];
    CopyText(reading.Name, sizeof reading.Name, tracker.Name);
    CopyText(reading.Role, sizeof reading.Role, tracker.Role);
    // The index is the tracker's place in the scenario list, not its slot in readings, so its path
    // stays the same while other trackers come and go.
    const std::string path = "/virtual/tracker/" + std::to_string(&tracker - &scenario.Trackers[0]);
    CopyText(reading.Path, sizeof reading.Path, path);
    reading.Kind = DeviceKind::Tracker;
    reading.Location = TrackerLocationAt(region, tracker, t, scenario.Motion);
  }
  // Count only grows together with listed, so the subtraction cannot go below zero. For example,
  // 10 present trackers with room for 8 give LeftOut 2.
  readings->LeftOut = listed - readings->Count;
  readings->HasHands = scenario.HandJoints;
  for (int hand = 0; hand < 2; ++hand) {
    HandReading& reading = readings->Hands[hand];
    // Each hand is reset first, so without hand joints both hands read as inactive and zeroed.
    reading = HandReading{};
    if (!scenario.HandJoints) continue;
    reading.Active = true;
    double curls[5];
    FingerCurlsAt(hand, t, scenario.Motion, curls);
    HandJointsAt(HandPoseAt(region, hand, t, scenario.Motion), curls, reading.Joints);
  }
  readings->HasGaze = scenario.Gaze;
  readings->Gaze = scenario.Gaze
                       ? GazeAt(HeadPoseAt(region, t, scenario.Motion), t, scenario.Motion)
                       : DeviceLocation{};
}

}  // namespace telvane::virtual_headset
