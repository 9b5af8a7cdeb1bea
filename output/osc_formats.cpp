#include "output/osc_formats.h"

#include <cstring>

#include "output/vmc_axes.h"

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
  bool Failed = false;

  void Begin(const char* path) {
    Path = path;
    Message = lo_message_new();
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
    if (Failed || lo_bundle_add_message(Bundle, Path, Message) != 0) {
      lo_message_free(Message);
      Failed = true;
    } else {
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
    Args = (*Arguments)[Next++];
    Index = 0;
  }
  void String(const char*) { ++Index; }  // names do not change within a layout
  // An argument of an OSC message lies on a 4-byte boundary, which the
  // 8-byte union lo_arg does not promise: its bytes are written, not the
  // union's members.
  void Float(float value) { std::memcpy(Args[Index++], &value, sizeof value); }
  void Double(double value) { std::memcpy(Args[Index++], &value, sizeof value); }
  void Int(int32_t value) { std::memcpy(Args[Index++], &value, sizeof value); }
  void End() {}
};

const char* TrackerName(uint32_t index) {
  static const char* const names[kMaxOutputDevices] = {"Tracker0", "Tracker1", "Tracker2",
                                                       "Tracker3", "Tracker4", "Tracker5",
                                                       "Tracker6", "Tracker7"};
  return names[index < kMaxOutputDevices ? index : kMaxOutputDevices - 1];
}

const char* TelvaneTrackerAddress(uint32_t index) {
  static const char* const addresses[kMaxOutputDevices] = {
      "/telvane/tracker/0", "/telvane/tracker/1", "/telvane/tracker/2", "/telvane/tracker/3",
      "/telvane/tracker/4", "/telvane/tracker/5", "/telvane/tracker/6", "/telvane/tracker/7"};
  return addresses[index < kMaxOutputDevices ? index : kMaxOutputDevices - 1];
}

// A device the runtime does not track is left out of the VMC messages.
bool SentInVmc(const OutputDevice& device) { return device.Flags != 0; }

template <typename Writer>
void WriteVmcPose(Writer& writer, const char* path, const char* serial, const ovrPosef& pose) {
  const UnityPose unity = UnityPoseFromRuntime(pose);
  writer.Begin(path);
  writer.String(serial);
  for (float value : unity.Position) writer.Float(value);
  for (float value : unity.Orientation) writer.Float(value);
  writer.End();
}

template <typename Writer>
void WriteVmc(Writer& writer, const OutputFrame& frame) {
  // The avatar's root stays at the origin: the devices carry the motion.
  writer.Begin("/VMC/Ext/Root/Pos");
  writer.String("root");
  for (float value : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}) writer.Float(value);
  writer.End();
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
      case OutputDeviceKind::Tracker:
        WriteVmcPose(writer, "/VMC/Ext/Tra/Pos", TrackerName(device.Index), device.Pose);
        break;
    }
  }
  writer.Begin("/VMC/Ext/OK");
  writer.Int(1);
  writer.End();
  writer.Begin("/VMC/Ext/T");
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
    case OutputDeviceKind::Tracker:
      return TelvaneTrackerAddress(device.Index);
  }
  return "/telvane/head";
}

template <typename Writer>
void WriteTelvane(Writer& writer, const OutputFrame& frame) {
  for (uint32_t i = 0; i < frame.DeviceCount && i < kMaxOutputDevices; ++i) {
    const OutputDevice& device = frame.Devices[i];
    writer.Begin(TelvaneDeviceAddress(device));
    writer.Double(frame.Time);
    writer.Float(device.Pose.Position.x);
    writer.Float(device.Pose.Position.y);
    writer.Float(device.Pose.Position.z);
    writer.Float(device.Pose.Orientation.x);
    writer.Float(device.Pose.Orientation.y);
    writer.Float(device.Pose.Orientation.z);
    writer.Float(device.Pose.Orientation.w);
    writer.Int(static_cast<int32_t>(device.Flags));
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

std::array<uint8_t, 3 * kMaxOutputDevices + 1> LayoutOf(OscFormat format,
                                                        const OutputFrame& frame) {
  std::array<uint8_t, 3 * kMaxOutputDevices + 1> layout{};
  const uint32_t count =
      frame.DeviceCount < kMaxOutputDevices ? frame.DeviceCount : kMaxOutputDevices;
  layout[0] = static_cast<uint8_t>(count + 1);  // never zero: an unbuilt encoder differs
  for (uint32_t i = 0; i < count; ++i) {
    const OutputDevice& device = frame.Devices[i];
    layout[1 + 3 * i] = static_cast<uint8_t>(device.Kind);
    layout[2 + 3 * i] = static_cast<uint8_t>(device.Index);
    layout[3 + 3 * i] = format == OscFormat::Telvane || SentInVmc(device) ? 1 : 0;
  }
  return layout;
}

bool Build(OscEncoder& encoder, const OutputFrame& frame) {
  FreeOscEncoder(encoder);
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
  encoder.Bytes.resize(lo_bundle_length(encoder.Bundle));
  encoder.Layout = LayoutOf(encoder.Format, frame);
  return true;
}

}  // namespace

bool EncodeFrame(OscEncoder& encoder, const OutputFrame& frame) {
  if (encoder.Bundle == nullptr || encoder.Layout != LayoutOf(encoder.Format, frame)) {
    if (!Build(encoder, frame)) {
      encoder.Bytes.clear();
      return false;
    }
  } else {
    MessageFiller filler;
    filler.Arguments = &encoder.Arguments;
    Write(encoder.Format, filler, frame);
  }
  std::size_t written = encoder.Bytes.size();
  if (lo_bundle_serialise(encoder.Bundle, encoder.Bytes.data(), &written) == nullptr ||
      written != encoder.Bytes.size()) {
    FreeOscEncoder(encoder);
    encoder.Bytes.clear();
    return false;
  }
  return true;
}

void FreeOscEncoder(OscEncoder& encoder) {
  if (encoder.Bundle != nullptr) lo_bundle_free_recursive(encoder.Bundle);
  encoder.Bundle = nullptr;
  encoder.Arguments.clear();
  encoder.Layout = {};
  encoder.Messages = 0;
}

}  // namespace telvane
