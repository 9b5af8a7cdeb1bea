#include "output/osc_formats.h"

#include <lo/lo.h>

#include <string>

#include "output/vmc_axes.h"

namespace telvane {

namespace {

// Builds a bundle of messages; every message added is owned by the bundle.
struct BundleBuilder {
  lo_bundle Bundle = lo_bundle_new(LO_TT_IMMEDIATE);
  uint32_t Messages = 0;
  bool Failed = Bundle == nullptr;

  ~BundleBuilder() {
    if (Bundle != nullptr) lo_bundle_free_recursive(Bundle);
  }
  BundleBuilder() = default;
  BundleBuilder(const BundleBuilder&) = delete;
  BundleBuilder& operator=(const BundleBuilder&) = delete;

  lo_message Begin() {
    lo_message message = lo_message_new();
    if (message == nullptr) Failed = true;
    return message;
  }

  void Add(const char* path, lo_message message) {
    if (message == nullptr) return;
    if (Failed || lo_bundle_add_message(Bundle, path, message) != 0) {
      lo_message_free(message);
      Failed = true;
      return;
    }
    ++Messages;
  }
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

void AddVmcPose(BundleBuilder& builder, const char* path, const char* serial,
                const ovrPosef& pose) {
  const UnityPose unity = UnityPoseFromRuntime(pose);
  lo_message message = builder.Begin();
  if (message == nullptr) return;
  lo_message_add_string(message, serial);
  for (float value : unity.Position) lo_message_add_float(message, value);
  for (float value : unity.Orientation) lo_message_add_float(message, value);
  builder.Add(path, message);
}

void BuildVmc(BundleBuilder& builder, const OutputFrame& frame) {
  // The avatar's root stays at the origin: the devices carry the motion.
  if (lo_message root = builder.Begin()) {
    lo_message_add_string(root, "root");
    for (float value : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}) {
      lo_message_add_float(root, value);
    }
    builder.Add("/VMC/Ext/Root/Pos", root);
  }
  for (uint32_t i = 0; i < frame.DeviceCount && i < kMaxOutputDevices; ++i) {
    const OutputDevice& device = frame.Devices[i];
    if (device.Flags == 0) continue;
    switch (device.Kind) {
      case OutputDeviceKind::Head:
        AddVmcPose(builder, "/VMC/Ext/Hmd/Pos", "Head", device.Pose);
        break;
      case OutputDeviceKind::LeftHand:
        AddVmcPose(builder, "/VMC/Ext/Con/Pos", "LeftHand", device.Pose);
        break;
      case OutputDeviceKind::RightHand:
        AddVmcPose(builder, "/VMC/Ext/Con/Pos", "RightHand", device.Pose);
        break;
      case OutputDeviceKind::Tracker:
        AddVmcPose(builder, "/VMC/Ext/Tra/Pos", TrackerName(device.Index), device.Pose);
        break;
    }
  }
  if (lo_message ok = builder.Begin()) {
    lo_message_add_int32(ok, 1);
    builder.Add("/VMC/Ext/OK", ok);
  }
  if (lo_message time = builder.Begin()) {
    lo_message_add_float(time, static_cast<float>(frame.Time));
    builder.Add("/VMC/Ext/T", time);
  }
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

void BuildTelvane(BundleBuilder& builder, const OutputFrame& frame) {
  for (uint32_t i = 0; i < frame.DeviceCount && i < kMaxOutputDevices; ++i) {
    const OutputDevice& device = frame.Devices[i];
    lo_message message = builder.Begin();
    if (message == nullptr) return;
    lo_message_add_double(message, frame.Time);
    lo_message_add_float(message, device.Pose.Position.x);
    lo_message_add_float(message, device.Pose.Position.y);
    lo_message_add_float(message, device.Pose.Position.z);
    lo_message_add_float(message, device.Pose.Orientation.x);
    lo_message_add_float(message, device.Pose.Orientation.y);
    lo_message_add_float(message, device.Pose.Orientation.z);
    lo_message_add_float(message, device.Pose.Orientation.w);
    lo_message_add_int32(message, static_cast<int32_t>(device.Flags));
    builder.Add(TelvaneDeviceAddress(device), message);
  }
  if (lo_message buttons = builder.Begin()) {
    lo_message_add_double(buttons, frame.Time);
    lo_message_add_int32(buttons, static_cast<int32_t>(frame.RemoteButtons));
    lo_message_add_int32(buttons, static_cast<int32_t>(frame.TouchButtons));
    lo_message_add_int32(buttons, static_cast<int32_t>(frame.TouchTouches));
    builder.Add("/telvane/buttons", buttons);
  }
  if (lo_message axes = builder.Begin()) {
    lo_message_add_double(axes, frame.Time);
    for (int hand = 0; hand < 2; ++hand) {
      lo_message_add_float(axes, frame.Thumbstick[hand].x);
      lo_message_add_float(axes, frame.Thumbstick[hand].y);
    }
    for (float value : frame.IndexTrigger) lo_message_add_float(axes, value);
    for (float value : frame.HandTrigger) lo_message_add_float(axes, value);
    builder.Add("/telvane/axes", axes);
  }
}

}  // namespace

const char* OscFormatName(OscFormat format) { return format == OscFormat::Vmc ? "vmc" : "telvane"; }

std::optional<OscFormat> ParseOscFormat(std::string_view name) {
  if (name == "vmc") return OscFormat::Vmc;
  if (name == "telvane") return OscFormat::Telvane;
  return std::nullopt;
}

bool EncodeFrame(OscFormat format, const OutputFrame& frame, OscPacket& packet) {
  packet.Bytes.clear();
  packet.Messages = 0;
  BundleBuilder builder;
  if (format == OscFormat::Vmc) {
    BuildVmc(builder, frame);
  } else {
    BuildTelvane(builder, frame);
  }
  if (builder.Failed) return false;
  const std::size_t length = lo_bundle_length(builder.Bundle);
  packet.Bytes.resize(length);
  std::size_t written = length;
  if (lo_bundle_serialise(builder.Bundle, packet.Bytes.data(), &written) == nullptr ||
      written != length) {
    packet.Bytes.clear();
    return false;
  }
  packet.Messages = builder.Messages;
  return true;
}

}  // namespace telvane
