/*
 * Encodes an output frame as an OSC bundle in either the VMC or the telvane layout. A single
 * template Write makes the same sequence of Begin, String, Float, Double, Int and End calls on
 * whichever writer it is given. EncodeFrame first runs LayoutWriter to build a key from paths and
 * strings. When the key matches the one saved with the current bundle, MessageFiller overwrites
 * the numeric arguments in place. Otherwise Build makes a new liblo bundle with MessageBuilder and
 * records each message's argument array in order. The bundle is then serialised into Bytes, which
 * was sized when the bundle was built.
 */
#include "output/osc_formats.h"

#include <cstring>

#include "math/vector_math.h"
#include "output/vmc_axes.h"
#include "records/hand_joints.h"

namespace telvane {

namespace {

// The messages of a sample are written through one of two writers that see
// the same calls in the same order: the builder makes liblo messages, the
// filler writes a later sample's values into them.
struct MessageBuilder {
  lo_bundle Bundle = nullptr;
  std::vector<lo_arg**>* Arguments = nullptr;
  lo_message Message = nullptr;
  const char* Path = nullptr;
  // Once set, it stays set: End frees each later message, and Build then throws the whole bundle
  // away.
  bool Failed = false;

  void Begin(const char* path) {
    Path = path;
    Message = lo_message_new();
    // With no message, the adds and End are skipped, so the failure is recorded here.
    if (Message == nullptr) Failed = true;
  }
  void String(const char* value) {
    if (Message != nullptr) lo_message_add_string(Message, value);
  }
  void Float(float value) {
    if (Message != nullptr) lo_message_add_float(Message, value);
  }
  void Double(double value) {
    if (Message != nullptr) lo_message_add_double(Message, value);
  }
  void Int(int32_t value) {
    if (Message != nullptr) lo_message_add_int32(Message, value);
  }
  void End() {
    if (Message == nullptr) return;
    // A message the bundle did not accept is freed here. An accepted one is released with the
    // bundle by lo_bundle_free_recursive.
    if (Failed || lo_bundle_add_message(Bundle, Path, Message) != 0) {
      lo_message_free(Message);
      Failed = true;
    } else {
      // The argument arrays are stored in message order; MessageFiller takes them back in that
      // same order.
      Arguments->push_back(lo_message_get_argv(Message));
    }
    Message = nullptr;
  }
};

struct MessageFiller {
  const std::vector<lo_arg**>* Arguments = nullptr;
  std::size_t Next = 0;
  lo_arg** Args = nullptr;
  int Index = 0;

  void Begin(const char*) {
    // The layout key match in EncodeFrame is what makes these calls the same in number and order
    // as when the bundle was built.
    Args = (*Arguments)[Next++];
    Index = 0;
  }
  void String(const char*) { ++Index; }  // names do not change within a layout
  // An argument of an OSC message lies on a 4-byte boundary, which the
  // 8-byte union lo_arg does not promise: its bytes are written, not the
  // union's members.
  void Float(float value) { std::memcpy(Args[Index++], &value, sizeof value); }
  // Written as bytes for the same alignment reason as Float.
  void Double(double value) { std::memcpy(Args[Index++], &value, sizeof value); }
  void Int(int32_t value) { std::memcpy(Args[Index++], &value, sizeof value); }
  void End() {}
};

// Writes what decides the messages of a frame, and so whether a built bundle
// fits it: the devices sent and the names they are sent with.
struct LayoutWriter {
  std::string* Key = nullptr;
  void Begin(const char* path) {
    // Each path and each string ends with a NUL and each message with a newline, so "a","bc" and
    // "ab","c" give different keys. Numbers do not enter the key.
    Key->append(path);
    Key->push_back('\0');
  }
  void String(const char* value) {
    Key->append(value);
    Key->push_back('\0');
  }
  void Float(float) {}
  void Double(double) {}
  void Int(int32_t) {}
  void End() { Key->push_back('\n'); }
};

const char* IndexedAddress(const char* const (&addresses)[kMaxTrackedDevices], uint32_t index) {
  // An index at or past kMaxTrackedDevices uses the last address instead of reading out of range.
  return addresses[index < kMaxTrackedDevices ? index : kMaxTrackedDevices - 1];
}

constexpr const char* kSensorAddresses[kMaxTrackedDevices] = {
    "/telvane/tracker/0",  "/telvane/tracker/1",  "/telvane/tracker/2",  "/telvane/tracker/3",
    "/telvane/tracker/4",  "/telvane/tracker/5",  "/telvane/tracker/6",  "/telvane/tracker/7",
    "/telvane/tracker/8",  "/telvane/tracker/9",  "/telvane/tracker/10", "/telvane/tracker/11",
    "/telvane/tracker/12", "/telvane/tracker/13", "/telvane/tracker/14", "/telvane/tracker/15"};
constexpr const char* kDeviceAddresses[kMaxTrackedDevices] = {
    "/telvane/device/0",  "/telvane/device/1",  "/telvane/device/2",  "/telvane/device/3",
    "/telvane/device/4",  "/telvane/device/5",  "/telvane/device/6",  "/telvane/device/7",
    "/telvane/device/8",  "/telvane/device/9",  "/telvane/device/10", "/telvane/device/11",
    "/telvane/device/12", "/telvane/device/13", "/telvane/device/14", "/telvane/device/15"};

// The finger bones of Unity's humanoid (HumanBodyBones), each with the hand
// joint it takes its pose from and the joint of its parent bone: a thumb's
// first bone and every other finger's first bone hang from the hand (the
// wrist); the metacarpals of the four fingers have no bone.
struct FingerBone {
  const char* Names[2];  // left, right
  int Joint;
  int Parent;
};

// Names are indexed by hand. Joint and Parent index into that hand's joint array, and each entry
// comes after the entry for its parent joint.
constexpr FingerBone kFingerBones[] = {
    {{"LeftThumbProximal", "RightThumbProximal"}, 2, 1},
    {{"LeftThumbIntermediate", "RightThumbIntermediate"}, 3, 2},
    {{"LeftThumbDistal", "RightThumbDistal"}, 4, 3},
    {{"LeftIndexProximal", "RightIndexProximal"}, 7, 1},
    {{"LeftIndexIntermediate", "RightIndexIntermediate"}, 8, 7},
    {{"LeftIndexDistal", "RightIndexDistal"}, 9, 8},
    {{"LeftMiddleProximal", "RightMiddleProximal"}, 12, 1},
    {{"LeftMiddleIntermediate", "RightMiddleIntermediate"}, 13, 12},
    {{"LeftMiddleDistal", "RightMiddleDistal"}, 14, 13},
    {{"LeftRingProximal", "RightRingProximal"}, 17, 1},
    {{"LeftRingIntermediate", "RightRingIntermediate"}, 18, 17},
    {{"LeftRingDistal", "RightRingDistal"}, 19, 18},
    {{"LeftLittleProximal", "RightLittleProximal"}, 22, 1},
    {{"LeftLittleIntermediate", "RightLittleIntermediate"}, 23, 22},
    {{"LeftLittleDistal", "RightLittleDistal"}, 24, 23},
};

constexpr uint32_t kPoseValid = kDeviceOrientationValid | kDevicePositionValid;

// A pose counts only when both orientation and position are valid.
bool Posed(const DeviceLocation& location) { return (location.Flags & kPoseValid) == kPoseValid; }

// A device the runtime does not track (no status flags) is left out of the
// VMC messages.
bool SentInVmc(const OutputDevice& device) {
  // Sensors are sent only through the listed devices below, and only when they are trackers with a
  // full pose.
  return device.Flags != 0 && device.Kind != OutputDeviceKind::Sensor;
}

bool SentInVmc(const OutputListedDevice& device) {
  return device.Kind == DeviceKind::Tracker && Posed(device.Location);
}

// child's pose in the axes of parent.
ovrPosef LocalPose(const ovrPosef& parent, const ovrPosef& child) {
  // The conjugate serves as the inverse of a unit rotation. For example, a parent at (1,0,0) with
  // no rotation and a child at (1,2,0) give a local position of (0,2,0).
  const ovrQuatf inverse{-parent.Orientation.x, -parent.Orientation.y, -parent.Orientation.z,
                         parent.Orientation.w};
  const ovrVector3f offset{child.Position.x - parent.Position.x,
                           child.Position.y - parent.Position.y,
                           child.Position.z - parent.Position.z};
  ovrPosef local;
  local.Orientation = Multiply(inverse, child.Orientation);
  local.Position = RotateVector(inverse, offset);
  return local;
}

template <typename Writer>
void WriteVmcPose(Writer& writer, const char* path, const char* serial, const ovrPosef& pose) {
  // Converted to Unity's axes, then sent as the name, the position values and the orientation
  // values.
  const UnityPose unity = UnityPoseFromRuntime(pose);
  writer.Begin(path);
  writer.String(serial);
  for (float value : unity.Position) writer.Float(value);
  for (float value : unity.Orientation) writer.Float(value);
  writer.End();
}

// The hand as its wrist in the room (there are no arm bones to hang it
// from), its finger bones relative to their parents.
template <typename Writer>
void WriteVmcHand(Writer& writer, const OutputFrame& frame, int hand) {
  const DeviceLocation* joints = frame.Joints[hand];
  // The whole hand is skipped when hands are absent, the hand is inactive or its wrist lacks a
  // full pose. A finger bone then needs full poses for both its joint and its parent.
  if (!frame.HasHands || !frame.HandActive[hand] || !Posed(joints[kHandWristJoint])) return;
  WriteVmcPose(writer, "/VMC/Ext/Bone/Pos", hand == 0 ? "LeftHand" : "RightHand",
               joints[kHandWristJoint].Pose);
  for (const FingerBone& bone : kFingerBones) {
    if (!Posed(joints[bone.Joint]) || !Posed(joints[bone.Parent])) continue;
    WriteVmcPose(writer, "/VMC/Ext/Bone/Pos", bone.Names[hand],
                 LocalPose(joints[bone.Parent].Pose, joints[bone.Joint].Pose));
  }
}

template <typename Writer>
void WriteVmc(Writer& writer, const OutputFrame& frame) {
  // The avatar's root stays at the origin: the devices carry the motion.
  writer.Begin("/VMC/Ext/Root/Pos");
  writer.String("root");
  // The root goes first, at the origin with an identity rotation.
  for (float value : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}) writer.Float(value);
  writer.End();
  // Both counts are capped by the array sizes.
  for (uint32_t i = 0; i < frame.DeviceCount && i < kMaxOutputDevices; ++i) {
    const OutputDevice& device = frame.Devices[i];
    if (!SentInVmc(device)) continue;
    switch (device.Kind) {
      case OutputDeviceKind::Head:
        WriteVmcPose(writer, "/VMC/Ext/Hmd/Pos", "Head", device.Pose);
        break;
      case OutputDeviceKind::LeftHand:
        WriteVmcPose(writer, "/VMC/Ext/Con/Pos", "LeftHand", device.Pose);
        break;
      case OutputDeviceKind::RightHand:
        WriteVmcPose(writer, "/VMC/Ext/Con/Pos", "RightHand", device.Pose);
        break;
      // Never reached, because SentInVmc excludes sensors.
      case OutputDeviceKind::Sensor:
        break;
    }
  }
  for (uint32_t i = 0; i < frame.ListedCount && i < kMaxTrackedDevices; ++i) {
    const OutputListedDevice& device = frame.Listed[i];
    if (SentInVmc(device))
      WriteVmcPose(writer, "/VMC/Ext/Tra/Pos", device.Serial, device.Location.Pose);
  }
  WriteVmcHand(writer, frame, 0);
  WriteVmcHand(writer, frame, 1);
  writer.Begin("/VMC/Ext/OK");
  writer.Int(1);
  writer.End();
  writer.Begin("/VMC/Ext/T");
  // VMC carries the time as a float; the telvane layout sends it as a double.
  writer.Float(static_cast<float>(frame.Time));
  writer.End();
}

const char* TelvaneDeviceAddress(const OutputDevice& device) {
  switch (device.Kind) {
    case OutputDeviceKind::Head:
      return "/telvane/head";
    case OutputDeviceKind::LeftHand:
      return "/telvane/hand/left";
    case OutputDeviceKind::RightHand:
      return "/telvane/hand/right";
    case OutputDeviceKind::Sensor:
      return IndexedAddress(kSensorAddresses, device.Index);
  }
  // Reached only for a kind value outside the enumerators.
  return "/telvane/head";
}

template <typename Writer>
void WritePose(Writer& writer, const ovrPosef& pose) {
  writer.Float(pose.Position.x);
  writer.Float(pose.Position.y);
  writer.Float(pose.Position.z);
  writer.Float(pose.Orientation.x);
  writer.Float(pose.Orientation.y);
  writer.Float(pose.Orientation.z);
  writer.Float(pose.Orientation.w);
}

template <typename Writer>
void WriteTelvane(Writer& writer, const OutputFrame& frame) {
  // Every runtime device is sent, tracked or not, with its flags as an integer so the receiver can
  // judge it.
  for (uint32_t i = 0; i < frame.DeviceCount && i < kMaxOutputDevices; ++i) {
    const OutputDevice& device = frame.Devices[i];
    writer.Begin(TelvaneDeviceAddress(device));
    writer.Double(frame.Time);
    WritePose(writer, device.Pose);
    writer.Int(static_cast<int32_t>(device.Flags));
    writer.End();
  }
  for (uint32_t i = 0; i < frame.ListedCount && i < kMaxTrackedDevices; ++i) {
    const OutputListedDevice& device = frame.Listed[i];
    // Addressed by position in the list. Serial, role and kind are strings, so any change to them
    // rebuilds the bundle.
    writer.Begin(IndexedAddress(kDeviceAddresses, i));
    writer.Double(frame.Time);
    writer.String(device.Serial);
    writer.String(device.Role);
    writer.String(DeviceKindName(device.Kind));
    WritePose(writer, device.Location.Pose);
    writer.Int(static_cast<int32_t>(device.Location.Flags));
    writer.End();
  }
  // One message per hand whenever hands exist, with an active flag, so a hand coming or going
  // changes only values and the bundle is reused.
  for (int hand = 0; hand < 2 && frame.HasHands; ++hand) {
    writer.Begin(hand == 0 ? "/telvane/joints/left" : "/telvane/joints/right");
    writer.Double(frame.Time);
    writer.Int(frame.HandActive[hand] ? 1 : 0);
    for (const DeviceLocation& joint : frame.Joints[hand]) {
      WritePose(writer, joint.Pose);
      writer.Float(joint.Radius);
      writer.Int(static_cast<int32_t>(joint.Flags));
    }
    writer.End();
  }
  // Gaze coming or going changes the layout and causes a rebuild.
  if (frame.HasGaze) {
    writer.Begin("/telvane/gaze");
    writer.Double(frame.Time);
    WritePose(writer, frame.Gaze.Pose);
    writer.Int(static_cast<int32_t>(frame.Gaze.Flags));
    writer.End();
  }
  writer.Begin("/telvane/buttons");
  writer.Double(frame.Time);
  writer.Int(static_cast<int32_t>(frame.RemoteButtons));
  writer.Int(static_cast<int32_t>(frame.TouchButtons));
  writer.Int(static_cast<int32_t>(frame.TouchTouches));
  writer.End();
  writer.Begin("/telvane/axes");
  writer.Double(frame.Time);
  // The thumbsticks go first, x then y per hand, then both index triggers, then both hand
  // triggers.
  for (int hand = 0; hand < 2; ++hand) {
    writer.Float(frame.Thumbstick[hand].x);
    writer.Float(frame.Thumbstick[hand].y);
  }
  for (float value : frame.IndexTrigger) writer.Float(value);
  for (float value : frame.HandTrigger) writer.Float(value);
  writer.End();
}

template <typename Writer>
void Write(OscFormat format, Writer& writer, const OutputFrame& frame) {
  if (format == OscFormat::Vmc) {
    WriteVmc(writer, frame);
  } else {
    WriteTelvane(writer, frame);
  }
}

bool Build(OscEncoder& encoder, const OutputFrame& frame) {
  FreeOscEncoder(encoder);
  // Any earlier bundle is freed first. On any builder failure everything is freed and false is
  // returned.
  encoder.Bundle = lo_bundle_new(LO_TT_IMMEDIATE);
  if (encoder.Bundle == nullptr) return false;
  MessageBuilder builder;
  builder.Bundle = encoder.Bundle;
  builder.Arguments = &encoder.Arguments;
  Write(encoder.Format, builder, frame);
  if (builder.Failed) {
    FreeOscEncoder(encoder);
    return false;
  }
  encoder.Messages = static_cast<uint32_t>(encoder.Arguments.size());
  // Bytes is sized once per build; later fills reuse it, because only values change and every
  // value's size is fixed.
  encoder.Bytes.resize(lo_bundle_length(encoder.Bundle));
  return true;
}

}  // namespace

bool EncodeFrame(OscEncoder& encoder, const OutputFrame& frame) {
  encoder.Scratch.clear();
  LayoutWriter layout{&encoder.Scratch};
  Write(encoder.Format, layout, frame);
  // A rebuild happens when there is no bundle or the layout differs. For example, in VMC a tracker
  // gaining a full pose adds a message and changes the key.
  if (encoder.Bundle == nullptr || encoder.Layout != encoder.Scratch) {
    if (!Build(encoder, frame)) {
      encoder.Bytes.clear();
      return false;
    }
    // The key is saved only after a successful build.
    encoder.Layout = encoder.Scratch;
  } else {
    MessageFiller filler;
    filler.Arguments = &encoder.Arguments;
    Write(encoder.Format, filler, frame);
  }
  std::size_t written = encoder.Bytes.size();
  // A short or failed serialisation frees the bundle, so the next call rebuilds.
  if (lo_bundle_serialise(encoder.Bundle, encoder.Bytes.data(), &written) == nullptr ||
      written != encoder.Bytes.size()) {
    FreeOscEncoder(encoder);
    encoder.Bytes.clear();
    return false;
  }
  return true;
}

// Bytes, Scratch and Format are left as they are.
void FreeOscEncoder(OscEncoder& encoder) {
  if (encoder.Bundle != nullptr) lo_bundle_free_recursive(encoder.Bundle);
  encoder.Bundle = nullptr;
  encoder.Arguments.clear();
  encoder.Layout.clear();
  encoder.Messages = 0;
}

}  // namespace telvane
