// The trails of the Scene window: where each device went over the last
// seconds. Live, they are kept as the frames show the devices; in Playback
// they are read from the recording up to the playback cursor.
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "capture/device_track.h"
#include "capture/tracking_sample.h"
#include "panels/scene_geometry.h"

namespace telvane {

inline constexpr float kMaxTrailSeconds = 30.0f;
// A trail keeps about this many points a second, live or recorded: enough
// for the shape of a body's motion, few enough for the software renderers.
inline constexpr double kTrailPointsPerSecond = 30.0;

struct LiveTrail {
  std::string Name;
  ImU32 Colour = 0;
  std::deque<double> Times;
  std::deque<ovrVector3f> Points;
};

struct LiveTrails {
  std::vector<LiveTrail> Devices;
};

// Adds where each tracked, moving mark is at time now and drops what is
// older than seconds (all of it when now went back).
void FollowLiveTrails(LiveTrails& trails, std::span<const SceneMark> marks, double now,
                      float seconds);
void LiveTrailLines(const LiveTrails& trails, std::vector<SceneTrail>& out);

// The trails of the head, the hands and the trackers over the seconds of
// the recording up to sample cursor; track may be null (no extra devices).
void RecordedTrails(std::span<const TrackingSample> samples, const DeviceTrack* track,
                    std::size_t cursor, float seconds, std::vector<SceneTrail>& out);

}  // namespace telvane
