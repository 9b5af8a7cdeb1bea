// The animation library of the COLLADA document: for every node, six
// animations (location X, Y, Z and Euler rotation X, Y, Z) keyed once per
// recorded sample. The key arrays are written in runs of keys, so that runs
// can be formatted side by side on several threads.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/tracking_sample.h"
#include "export/collada_stream.h"
#include "records/ovr_records.h"

namespace telvane {

// The animated nodes in document order: Left, Right, Head, then one per sensor.
inline constexpr int kLeftNode = 0;
inline constexpr int kRightNode = 1;
inline constexpr int kHeadNode = 2;
inline constexpr int kFirstSensorNode = 3;

// A node's animations in document order.
enum class ColladaChannel : int {
  LocationX = 0,
  LocationY,
  LocationZ,
  RotationX,
  RotationY,
  RotationZ,
};
inline constexpr int kColladaChannels = 6;

// "Left", "Right", "Head", "Sensor0", "Sensor1", ...
std::string ColladaNodeName(int node);

// Where a node's pose comes from in a sample. A sensor's entry is taken
// whatever the sample's TrackerCount.
const ovrPosef& ColladaNodePose(const TrackingSample& sample, int node);

// A node's key values, one array per channel in the type it is written in,
// gathered in one pass over the recording: formatting then reads each
// channel in order instead of striding across the large samples six times.
struct NodeKeys {
  std::unique_ptr<float[]> Location[3];   // x, -z, y: the runtime's y axis (up) becomes Z
  std::unique_ptr<double[]> Rotation[3];  // degrees: pitch, negated roll, yaw
};

// Room for count keys in every array, left unwritten: the gathering threads
// touch the memory first, side by side.
NodeKeys MakeNodeKeys(std::size_t count);

// The values of keys [first, first + count) of node.
void GatherNodeKeys(std::span<const TrackingSample> recording, int node, std::size_t first,
                    std::size_t count, NodeKeys& keys);

// The key times of samples [first, first + count), each followed by one
// blank: one run of every input array.
void FormatKeyTimes(std::span<const TrackingSample> recording, std::size_t first, std::size_t count,
                    std::string& text);

// "LINEAR " once per key: every interpolation array.
std::string FormatInterpolations(std::size_t keys);

// Lines 1 to 10 of an animation and the start of its output array line: the
// input array holds the runs of key times in order.
void WriteAnimationStart(ColladaStream& stream, std::string_view node, ColladaChannel channel,
                         std::size_t keys, const std::vector<std::string>& keyTimes);

// The values of keys [first, first + count) of the output array, each
// followed by one blank.
void PutChannelValues(ColladaStream& stream, const NodeKeys& keys, ColladaChannel channel,
                      std::size_t first, std::size_t count);

// The end of the output array line and the rest of the animation.
void WriteAnimationEnd(ColladaStream& stream, std::string_view node, ColladaChannel channel,
                       std::size_t keys, const std::string& interpolations);

}  // namespace telvane
