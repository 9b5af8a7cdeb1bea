// Which recorded samples become animation keys of a glTF node. glTF demands
// finite values, unit rotations and strictly increasing key times, so a
// sample whose pose for the node breaks any of these gives that node no key;
// the other nodes keep theirs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "capture/tracking_sample.h"
#include "runtime/ovr_api.h"

namespace telvane {

// The key times count from this sample time: the first sample's Time, or the
// first finite Time when the first sample's is not finite (0 without any).
float KeyTimeOrigin(std::span<const TrackingSample> recording);

// Seconds from the origin, rounded to the float the file stores.
float KeyTime(float sampleTime, float origin);

// A pose a glTF node can hold: every component finite and an orientation of
// unit length (within what glTF readers accept), so the all-zero orientation
// of a never-captured sample is no pose.
bool IsUsablePose(const ovrPosef& pose);

// The indices of the samples that give node (kLeftNode ... kFirstSensorNode+i)
// a key, in recording order: a usable pose and a key time that is finite, not
// negative and after the node's previous key.
std::vector<uint32_t> SelectKeySamples(std::span<const TrackingSample> recording, int node,
                                       float origin);

// The pose a node rests at: its first usable pose in the recording, or the
// identity at the origin when it has none.
ovrPosef RestPose(std::span<const TrackingSample> recording, int node);

}  // namespace telvane
