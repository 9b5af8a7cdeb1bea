// Which recorded samples become animation keys of the glTF nodes. glTF
// demands finite values, unit rotations and strictly increasing key times, so
// a sample whose pose for a node breaks any of these gives that node no key;
// the other nodes keep theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "capture/tracking_sample.h"
#include "export/collada_animation.h"
#include "export/export_control.h"
#include "records/ovr_records.h"

namespace telvane {

// The nodes are those of the COLLADA scene: Left, Right, Head, then one per
// sensor (kLeftNode ... kFirstSensorNode + i).
inline constexpr int kMaxGltfNodes = kFirstSensorNode + static_cast<int>(kMaxStoredTrackers);

// Per sample, bit n set when the sample gives node n a key.
using KeyMask = uint8_t;
static_assert(kMaxGltfNodes <= 8, "one bit per node");

// The key times count from this sample time: the first sample's Time, or the
// first finite Time when the first sample's is not finite (0 without any).
float KeyTimeOrigin(std::span<const TrackingSample> recording);

// Seconds from the origin, rounded to the float the file stores.
float KeyTime(float sampleTime, float origin);

// A pose a glTF node can hold: every component finite and an orientation of
// unit length (within what glTF readers accept), so the all-zero orientation
// of a never-captured sample is no pose.
bool IsUsablePose(const ovrPosef& pose);

// Where node's pose sits inside every sample, in bytes from its start; the
// export reads each sample once for all nodes through these.
size_t NodePoseOffset(int node);

inline const ovrPosef& NodePoseAt(const TrackingSample& sample, size_t offset) {
  return *reinterpret_cast<const ovrPosef*>(reinterpret_cast<const char*>(&sample) + offset);
}

// One mask per sample for nodes 0 to nodeCount - 1: a sample keys a node when
// the node's pose in it is usable and its key time is finite, not negative
// and after the node's previous key. Returns false, leaving keys incomplete,
// when control asks to cancel (control may be null).
bool SelectKeys(std::span<const TrackingSample> recording, int nodeCount, float origin,
                const ExportControl* control, std::vector<KeyMask>& keys);

// How many samples an export handles between two looks at its control.
inline constexpr size_t kSamplesPerControlCheck = 8192;

inline bool CancelRequested(const ExportControl* control) {
  return control != nullptr && control->Cancel.load(std::memory_order_relaxed);
}

// The pose a node rests at when it has no key: its first usable pose in the
// recording, or the identity at the origin when it has none.
ovrPosef RestPose(std::span<const TrackingSample> recording, int node);

}  // namespace telvane
