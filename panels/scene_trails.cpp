/*
 * Keeps the live trails as time-stamped deques per device, filled from each frame's scene marks
 * and trimmed to a window of seconds, and rebuilds recorded trails from the samples up to a
 * playback cursor. Live, FollowLiveTrails runs once a frame and LiveTrailLines turns its deques
 * into SceneTrail lists. Recorded, RecordedTrails reads the head, both hands and the recording's
 * trackers and controllers straight from the samples. Both thin the points to about
 * kTrailPointsPerSecond, and both drop untracked or non-finite positions and any trail with fewer
 * than two points.
 */
#include "panels/scene_trails.h"

#include <algorithm>
#include <cmath>

#include "panels/device_colours.h"

namespace telvane {

namespace {

// Frames closer than this add no point: a trail keeps the same shape at any
// frame rate, for a bounded cost.
constexpr double kLivePointSpacing = 1.0 / kTrailPointsPerSecond;

// A NaN or infinite coordinate would break the drawn line, so such positions are never added.
bool Finite(const ovrVector3f& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

void FollowLiveTrails(LiveTrails& trails, std::span<const SceneMark> marks, double now,
                      float seconds) {
  for (const SceneMark& mark : marks) {
    // Room sensors (Moves false), untracked devices and non-finite positions add nothing, but
    // their earlier points stay until they age out below.
    if (!mark.Moves || !mark.Tracked || !Finite(mark.Position)) continue;
    // Trails are matched to marks by name, so two marks sharing a name feed one trail.
    auto trail = std::find_if(trails.Devices.begin(), trails.Devices.end(),
                              [&](const LiveTrail& t) { return t.Name == mark.Name; });
    if (trail == trails.Devices.end()) {
      trails.Devices.push_back({mark.Name, mark.Colour, {}, {}});
      trail = trails.Devices.end() - 1;
    }
    // The colour is refreshed each frame, so a trail follows its device's current colour.
    trail->Colour = mark.Colour;
    // The clock went back, for example on a new session: the old points would all sit in the
    // future, so the trail starts over.
    if (!trail->Times.empty() && now < trail->Times.back()) {
      trail->Times.clear();
      trail->Points.clear();
    }
    // With a spacing of 1/30 s, a frame at 10.02 after a point at 10.00 adds nothing; one at 10.04
    // adds a point.
    if (trail->Times.empty() || now - trail->Times.back() >= kLivePointSpacing) {
      trail->Times.push_back(now);
      trail->Points.push_back(mark.Position);
    }
  }
  // Every trail is trimmed, including those whose device was not seen this frame; an emptied trail
  // keeps its entry and refills if the device is tracked again.
  for (LiveTrail& trail : trails.Devices) {
    while (!trail.Times.empty() &&
           (now - trail.Times.front() > seconds || now < trail.Times.front())) {
      trail.Times.pop_front();
      trail.Points.pop_front();
    }
  }
}

void LiveTrailLines(const LiveTrails& trails, std::vector<SceneTrail>& out) {
  out.clear();
  for (const LiveTrail& trail : trails.Devices) {
    // One point draws no line.
    if (trail.Points.size() < 2) continue;
    out.push_back({trail.Colour, {trail.Points.begin(), trail.Points.end()}});
  }
}

void RecordedTrails(std::span<const TrackingSample> samples, const DeviceTrack* track,
                    std::size_t cursor, float seconds, std::vector<SceneTrail>& out) {
  out.clear();
  // The negated test also rejects a NaN for seconds.
  if (samples.empty() || !(seconds > 0.0f)) return;
  // A cursor past the end is clamped to the last sample.
  const std::size_t last = std::min(cursor, samples.size() - 1);
  const float start = samples[last].Time - seconds;
  std::size_t first = last;
  // Samples are in time order: search back for the first one inside.
  first = static_cast<std::size_t>(
      std::lower_bound(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(last), start,
                       [](const TrackingSample& s, float t) { return s.Time < t; }) -
      samples.begin());
  // For 5 seconds: 5 × 30 + 1 = 151 points; if 600 samples lie between first and last, the stride
  // is 600 / 151 = 3, giving about 200 points.
  const auto points =
      static_cast<std::size_t>(static_cast<double>(seconds) * kTrailPointsPerSecond) + 1;
  const std::size_t stride = std::max<std::size_t>(1, (last - first) / points);
  SceneTrail head{kHeadColour, {}};
  SceneTrail hands[2] = {{HandColour(0), {}}, {HandColour(1), {}}};
  // Trackers by their index in the recording's device table.
  std::vector<SceneTrail> trackers;
  std::vector<int> trackerOf;
  // trackerOf maps each entry of the device table to its trail's index, or -1 for devices that
  // draw no trail.
  if (track != nullptr) {
    trackerOf.assign(track->Devices.size(), -1);
    int index = 0;
    for (std::size_t d = 0; d < track->Devices.size(); ++d) {
      const DeviceEntry& entry = track->Devices[d];
      if (entry.Kind != DeviceKind::Tracker && entry.Kind != DeviceKind::Controller) continue;
      trackerOf[d] = static_cast<int>(trackers.size());
      // index counts only the kept trackers and controllers, so the colour follows their order
      // among themselves.
      trackers.push_back({TrackerColour(entry.Role, static_cast<std::size_t>(index++)), {}});
    }
  }
  for (std::size_t i = first; i <= last; i += stride) {
    const ovrTrackingState& state = samples[i].TrackingState;
    if ((state.StatusFlags & ovrStatus_PositionTracked) != 0 &&
        Finite(state.HeadPose.ThePose.Position)) {
      head.Points.push_back(state.HeadPose.ThePose.Position);
    }
    for (int h = 0; h < 2; ++h) {
      const ovrVector3f& p = state.HandPoses[h].ThePose.Position;
      if ((state.HandStatusFlags[h] & ovrStatus_PositionTracked) != 0 && Finite(p)) {
        hands[h].Points.push_back(p);
      }
    }
    if (track == nullptr || trackers.empty()) continue;
    for (const DeviceState& s : FrameStates(*track, i)) {
      // States naming a device outside the table or one without a trail are skipped.
      if (s.Device >= trackerOf.size() || trackerOf[s.Device] < 0) continue;
      if ((s.Location.Flags & kDevicePositionTracked) == 0 || !Finite(s.Location.Pose.Position)) {
        continue;
      }
      trackers[static_cast<std::size_t>(trackerOf[s.Device])].Points.push_back(
          s.Location.Pose.Position);
    }
  }
  // Trails are appended head first, then the hands, then the trackers in table order.
  const auto keep = [&](SceneTrail& trail) {
    if (trail.Points.size() >= 2) out.push_back(std::move(trail));
  };
  keep(head);
  keep(hands[0]);
  keep(hands[1]);
  for (SceneTrail& trail : trackers) keep(trail);
}

}  // namespace telvane
