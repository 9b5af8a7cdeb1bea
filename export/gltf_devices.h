// The extra devices in the glTF file: one node per tracker and for the gaze,
// named after the device, and for each hand a root node ("left hand") under
// which its 26 joints hang in the order and with the parents of hand
// tracking (the wrist under the root, the palm and each finger's first bone
// under the wrist, every other joint under the joint before it). Every node
// is animated: a tracker or the gaze by its pose in the tracking space, a
// joint by its pose relative to its parent joint at the same sample.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "capture/device_track.h"
#include "capture/tracking_sample.h"
#include "export/export_control.h"

namespace telvane {

struct GltfDeviceNode {
  std::string Name;  // printable UTF-8
  int Parent = -1;   // index into the plan's nodes; -1 for a node of the scene
  int Device = -1;   // the device it shows; -1 for a hand's root
  ovrPosef Rest{};   // where it stands without keys: its first key, or the identity
  std::size_t KeyCount = 0;
  float FirstTime = 0.0f;
  float LastTime = 0.0f;
};

struct GltfDevicePlan {
  std::vector<GltfDeviceNode> Nodes;  // a parent always before its children
  std::size_t DroppedKeys = 0;        // samples a device's node got no key from
};

// The nodes for the devices of the track and their keys' counts. The key
// times are those of the samples (KeyTime of their Time from origin).
GltfDevicePlan PlanDeviceNodes(std::span<const TrackingSample> samples, const DeviceTrack& track,
                               float origin);

// Calls key for every key of every node, each node's keys in order of time:
// the node's index, the key's time and the node's pose (relative to its
// parent). Returns false when control asks to cancel.
using DeviceKeySink = std::function<void(std::size_t node, float time, const ovrPosef& pose)>;
bool ForEachDeviceKey(const GltfDevicePlan& plan, std::span<const TrackingSample> samples,
                      const DeviceTrack& track, float origin, const ExportControl* control,
                      const DeviceKeySink& key);

}  // namespace telvane
