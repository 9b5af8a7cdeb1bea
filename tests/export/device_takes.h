// Recordings with extra devices for the export tests: read from the virtual
// headset's full-body scenario on a fixed clock, with gaps cut in.
#pragma once

#include <string>
#include <vector>

#include "capture/device_track.h"
#include "capture/tracking_sample.h"
#include "runtime/ovr_api.h"
#include "runtime/tracked_devices.h"
#include "runtime/virtual/virtual_headset.h"
#include "tests/support/virtual_session.h"

namespace telvane {

struct DeviceTake {
  std::vector<TrackingSample> Samples;
  DeviceTrack Devices;
};

// n samples at 90 Hz of the full-body scenario. With gaps, the first tracker
// is missing from samples 20 to 39 and the right hand from 50 to 59, and one
// joint's pose at sample 5 is not a unit rotation, and the gaze's at sample 0
// lies a float rounding past unit length.
inline DeviceTake FullBodyTake(std::size_t n, bool gaps) {
  const VirtualHeadsetScenario scenario =
      LoadScenarioFile(TELVANE_SOURCE_DIR "/runtime/virtual/scenarios/full-body.json").Value;
  ovrSession session = OpenVirtualSession(scenario, 1.0);
  DeviceTake take;
  for (std::size_t k = 0; k < n; ++k) {
    const double t = 1.0 + static_cast<double>(k) / 90.0;
    TrackingSample sample{};
    sample.Time = static_cast<float>(k / 90.0);
    sample.TrackingState = ovr_GetTrackingState(session, t, ovrFalse);
    DeviceReadings readings{};
    ReadTrackedDevices(session, t, readings);
    if (gaps && k >= 20 && k < 40) {
      for (uint32_t i = 1; i < readings.Count; ++i) readings.Devices[i - 1] = readings.Devices[i];
      --readings.Count;
    }
    if (gaps && k >= 50 && k < 60) readings.Hands[1].Active = false;
    if (gaps && k == 5) readings.Hands[0].Joints[7].Pose.Orientation = {0, 0, 0, 0};
    // A rotation a float rounding past unit length, as runtimes give now and then.
    if (gaps && k == 0) readings.Gaze.Pose.Orientation = {0, 0, 0, 1.0000001f};
    AppendDeviceFrame(take.Devices, readings);
    take.Samples.push_back(sample);
  }
  CloseVirtualSession(session);
  return take;
}

}  // namespace telvane
