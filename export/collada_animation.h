// The animation library of the COLLADA document: for every node, six
// animations (location X, Y, Z and Euler rotation X, Y, Z) keyed once per
// recorded sample.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/tracking_sample.h"
#include "export/collada_stream.h"
#include "runtime/ovr_api.h"

namespace telvane {

struct PoseKey {
  double Time = 0.0;                 // seconds on the recording clock
  ovrVector3f Position = {0, 0, 0};  // metres
  ovrQuatf Orientation = {0, 0, 0, 1};
};

// One key per recorded sample. An export makes one track and reuses it for
// every node: the times are set once, the poses are overwritten per node.
using PoseTrack = std::vector<PoseKey>;

// The animated nodes in document order: Left, Right, Head, then one per sensor.
inline constexpr int kLeftNode = 0;
inline constexpr int kRightNode = 1;
inline constexpr int kHeadNode = 2;
inline constexpr int kFirstSensorNode = 3;

// "Left", "Right", "Head", "Sensor0", "Sensor1", ...
std::string ColladaNodeName(int node);

// Where a node's pose comes from in a sample. A sensor's entry is taken
// whatever the sample's TrackerCount.
const ovrPosef& ColladaNodePose(const TrackingSample& sample, int node);

// Key k's time from sample k. The track must hold one key per sample.
void SetPoseTimes(PoseTrack& track, std::span<const TrackingSample> recording);

// Key k's position and orientation from the node's pose in sample k.
void SetNodePoses(PoseTrack& track, std::span<const TrackingSample> recording, int node);

// The array texts that are the same in every animation of a track: the key
// times of each input array and the names of each interpolation array, each
// entry followed by one blank. Formatted once per export, not once per
// channel.
struct TrackArrayText {
  std::string Times;
  std::string Interpolations;
};
TrackArrayText FormatTrackArrays(const PoseTrack& track);

// The location X, Y and Z animations of node (96 lines). The runtime's y
// axis (up) becomes Z and its z axis becomes -Y.
void WriteLocationAnimations(ColladaStream& stream, const PoseTrack& track,
                             const TrackArrayText& shared, std::string_view node);

// The rotation X, Y and Z animations of node (96 lines), in degrees: pitch,
// negated roll and yaw of each key's orientation.
void WriteRotationAnimations(ColladaStream& stream, const PoseTrack& track,
                             const TrackArrayText& shared, std::string_view node);

}  // namespace telvane
