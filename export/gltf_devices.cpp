/*
 * Plans and walks the glTF nodes of a recording's extra devices. PlanDeviceNodes lays the nodes
 * out: each device that is not a hand joint becomes a scene node in track order, then each hand
 * gets a root and all its joints, wrist first. It then runs WalkKeys once to count each node's
 * keys, note its first and last key times, and take its first key as its rest pose.
 * ForEachDeviceKey runs the same walk with the caller's sink, so with the same samples, track and
 * origin it hands out exactly the keys that were counted.
 */
#include "export/gltf_devices.h"

#include <algorithm>
#include <cmath>

#include "capture/device_text.h"
#include "export/gltf_keys.h"
#include "math/vector_math.h"
#include "records/hand_joints.h"

namespace telvane {

namespace {

// Orientation before position: no rotation at the origin, the rest pose of a node that never gets
// a key.
constexpr ovrPosef kIdentity{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};

// child's pose in its parent's frame.
ovrPosef Relative(const ovrPosef& parent, const ovrPosef& child) {
  // The conjugate, which undoes the parent's rotation when that rotation is a unit quaternion.
  const ovrQuatf inverse{-parent.Orientation.x, -parent.Orientation.y, -parent.Orientation.z,
                         parent.Orientation.w};
  const ovrVector3f offset{child.Position.x - parent.Position.x,
                           child.Position.y - parent.Position.y,
                           child.Position.z - parent.Position.z};
  // The world offset is turned into the parent's axes: a parent at (1, 0, 0) without rotation and
  // a child at (1, 2, 0) give (0, 2, 0).
  return ovrPosef{Multiply(inverse, child.Orientation), RotateVector(inverse, offset)};
}

// The rotation scaled to unit length in double precision: readers refuse
// components past 1, which float rounding of a product leaves now and then.
ovrQuatf Normalized(const ovrQuatf& q) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  // Summed in double so a nearly unit length keeps its digits; the clamp catches any component
  // that the float conversion still rounds past 1.
  const double length = std::sqrt(x * x + y * y + z * z + w * w);
  const auto unit = [length](double v) {
    return static_cast<float>(std::clamp(v / length, -1.0, 1.0));
  };
  return ovrQuatf{unit(x), unit(y), unit(z), unit(w)};
}

// Walks the samples once, handing each node's usable pose at each sample
// whose time keeps its keys increasing.
template <typename Visit>
bool WalkKeys(const GltfDevicePlan& plan, std::span<const TrackingSample> samples,
              const DeviceTrack& track, float origin, const ExportControl* control, Visit visit) {
  // For each device, its state at the current sample (or none).
  std::vector<const DeviceLocation*> at(track.Devices.size(), nullptr);
  // Each node's last key time starts below any accepted time. A key needs a strictly greater time,
  // so a sample whose time repeats or falls back gives that node no key.
  std::vector<float> previous(plan.Nodes.size(), -1.0f);
  for (std::size_t k = 0; k < samples.size(); ++k) {
    // Checked on every kSamplesPerControlCheck-th sample, the first one included; planning passes
    // no control.
    if (k % kSamplesPerControlCheck == 0 && CancelRequested(control)) return false;
    const std::span<const DeviceState> states = FrameStates(track, k);
    // A sample without a frame gives no keys and leaves at untouched.
    if (states.empty()) continue;
    for (const DeviceState& state : states) {
      if (state.Device < at.size()) at[state.Device] = &state.Location;
    }
    const float time = KeyTime(samples[k].Time, origin);
    // Negative or non-finite key times, such as those of samples before origin, give no node a
    // key.
    if (std::isfinite(time) && time >= 0.0f) {
      for (std::size_t n = 0; n < plan.Nodes.size(); ++n) {
        const GltfDeviceNode& node = plan.Nodes[n];
        // A hand's root has no device and never gets a key.
        if (node.Device < 0 || !(time > previous[n])) continue;
        const DeviceLocation* location = at[static_cast<std::size_t>(node.Device)];
        if (location == nullptr || !IsUsablePose(location->Pose)) continue;
        ovrPosef pose = location->Pose;
        if (node.Parent >= 0 && plan.Nodes[static_cast<std::size_t>(node.Parent)].Device >= 0) {
          const DeviceLocation* parent = at[static_cast<std::size_t>(
              plan.Nodes[static_cast<std::size_t>(node.Parent)].Device)];
          // A joint whose parent joint has no usable pose at this sample gets no key here, because
          // its relative pose cannot be formed.
          if (parent == nullptr || !IsUsablePose(parent->Pose)) continue;
          pose = Relative(parent->Pose, pose);
          if (!IsUsablePose(pose)) continue;
        }
        // Normalized after the relative step, so joints and top-level devices both store unit
        // rotations.
        pose.Orientation = Normalized(pose.Orientation);
        previous[n] = time;
        visit(n, time, pose);
      }
    }
    // Clears only the slots this frame set, so the next sample never sees a stale state.
    for (const DeviceState& state : states) {
      if (state.Device < at.size()) at[state.Device] = nullptr;
    }
  }
  return true;
}

}  // namespace

GltfDevicePlan PlanDeviceNodes(std::span<const TrackingSample> samples, const DeviceTrack& track,
                               float origin) {
  GltfDevicePlan plan;
  // Node index of each hand's root, -1 while that hand has none.
  int handRoot[2] = {-1, -1};
  // Device index for each hand and joint, -1 where no device shows that joint.
  int jointNode[2][kHandJointCount];
  for (auto& hand : jointNode) {
    for (int& node : hand) node = -1;
  }
  for (std::size_t d = 0; d < track.Devices.size(); ++d) {
    const DeviceEntry& device = track.Devices[d];
    if (device.Kind != DeviceKind::HandJoint) {
      // Every device that is not a hand joint becomes a scene node, in track order.
      plan.Nodes.push_back({SafeDeviceText(device.Name), -1, static_cast<int>(d)});
      continue;
    }
    // Joints whose hand or joint number is out of range get no node; when two devices name the
    // same joint, the later one wins.
    if (device.Hand < 0 || device.Hand > 1 || device.Joint < 0 || device.Joint >= kHandJointCount) {
      continue;
    }
    jointNode[device.Hand][device.Joint] = static_cast<int>(d);
  }
  // Each hand's joints in the order of hand tracking, a parent before its
  // children (the wrist, joint 1, before the palm, joint 0).
  for (int hand = 0; hand < 2; ++hand) {
    // A hand with no joint device gets neither a root nor joints.
    bool any = false;
    for (const int device : jointNode[hand]) any = any || device >= 0;
    if (!any) continue;
    handRoot[hand] = static_cast<int>(plan.Nodes.size());
    plan.Nodes.push_back({kHandNames[hand], -1, -1});
    int nodeOf[kHandJointCount];
    for (int& node : nodeOf) node = -1;
    const auto add = [&](int joint) {
      const int parentJoint = kHandJointParents[joint];
      // A joint whose parent joint has no node yet hangs under the hand's root instead.
      const int parent = parentJoint < 0 ? handRoot[hand] : nodeOf[parentJoint];
      nodeOf[joint] = static_cast<int>(plan.Nodes.size());
      // Joints that no device shows still get a node, with Device -1, so the hierarchy stays
      // whole.
      plan.Nodes.push_back({std::string(kHandNames[hand]) + " " + kHandJointNames[joint],
                            parent >= 0 ? parent : handRoot[hand], jointNode[hand][joint]});
    };
    add(kHandWristJoint);
    for (int joint = 0; joint < kHandJointCount; ++joint) {
      if (joint != kHandWristJoint) add(joint);
    }
  }
  // Identity until a first key replaces it; nodes without keys keep it.
  for (GltfDeviceNode& node : plan.Nodes) node.Rest = kIdentity;
  WalkKeys(plan, samples, track, origin, nullptr,
           [&plan](std::size_t n, float time, const ovrPosef& pose) {
             GltfDeviceNode& node = plan.Nodes[n];
             if (node.KeyCount++ == 0) {
               node.FirstTime = time;
               node.Rest = pose;
             }
             node.LastTime = time;
           });
  for (const GltfDeviceNode& node : plan.Nodes) {
    // Only nodes with a device count here: with 1000 samples and 990 keys, a node adds 10.
    if (node.Device >= 0) plan.DroppedKeys += samples.size() - node.KeyCount;
  }
  return plan;
}

bool ForEachDeviceKey(const GltfDevicePlan& plan, std::span<const TrackingSample> samples,
                      const DeviceTrack& track, float origin, const ExportControl* control,
                      const DeviceKeySink& key) {
  // The same walk as planning, so each node yields as many keys as its KeyCount when the inputs
  // are the same.
  return WalkKeys(plan, samples, track, origin, control, key);
}

}  // namespace telvane
