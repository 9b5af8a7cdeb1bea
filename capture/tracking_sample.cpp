#include "capture/tracking_sample.h"

#include <algorithm>

#include "runtime/ovr_api.h"

namespace telvane {

void CaptureSample(ovrSession session, double time, TrackingSample& sample) {
  CapturePoses(session, 0.0, sample);
  CaptureInputs(session, sample);
  sample.Time = static_cast<float>(time);
}

void CapturePoses(ovrSession session, double absTime, TrackingSample& sample) {
  sample.TrackingState = ovr_GetTrackingState(session, absTime, ovrFalse);
}

void CaptureInputs(ovrSession session, TrackingSample& sample) {
  // One input record serves both queries; it is cleared before each so that a
  // failed query (controller not connected) leaves zeros, not the other's state.
  ovrInputState input{};
  ovr_GetInputState(session, ovrControllerType_Remote, &input);
  sample.RemoteButtons = input.Buttons;

  input = ovrInputState{};
  ovr_GetInputState(session, ovrControllerType_Touch, &input);
  sample.TouchButtons = input.Buttons;
  sample.TouchTouches = input.Touches;
  for (int hand = 0; hand < 2; ++hand) {
    sample.Thumbstick[hand] = input.Thumbstick[hand];
    sample.ThumbstickNoDeadzone[hand] = input.ThumbstickNoDeadzone[hand];
    sample.ThumbstickRaw[hand] = input.ThumbstickRaw[hand];
    sample.HandTrigger[hand] = input.HandTrigger[hand];
    sample.HandTriggerNoDeadzone[hand] = input.HandTriggerNoDeadzone[hand];
    sample.HandTriggerRaw[hand] = input.HandTriggerRaw[hand];
    sample.IndexTrigger[hand] = input.IndexTrigger[hand];
    sample.IndexTriggerNoDeadzone[hand] = input.IndexTriggerNoDeadzone[hand];
    sample.IndexTriggerRaw[hand] = input.IndexTriggerRaw[hand];
  }

  // The runtime may report more sensors than the sample holds: keep the first.
  sample.TrackerCount = std::min(ovr_GetTrackerCount(session), kMaxStoredTrackers);
  for (uint32_t i = 0; i < sample.TrackerCount; ++i) {
    sample.TrackerDescs[i] = ovr_GetTrackerDesc(session, i);
    sample.TrackerPoses[i] = ovr_GetTrackerPose(session, i);
  }
}

}  // namespace telvane
