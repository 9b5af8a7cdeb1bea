/*
 * Fills the fixed-size record a Monado remote driver reads: the header, the head pose and two
 * controller blocks at the offsets of remote_record.h. Every other byte stays zero from the
 * record's value-initialisation. Floats are copied in the machine's byte order, and poses go in as
 * orientation x y z w, then position x y z. Head and hands are found by kind among the frame's
 * devices; a missing one, or one with zero flags, is written as the identity pose and inactive.
 */
#include "output/remote_record.h"

#include <cstring>

#include "math/vector_math.h"

namespace telvane {

namespace {

constexpr unsigned char kHeader[8] = {'m', 'n', 'd', 'r', 'm', 't', '3', '\0'};

// Controller fields, from the controller's start.
constexpr std::size_t kLinearVelocity = 28;
constexpr std::size_t kAngularVelocity = 40;
constexpr std::size_t kTrigger = 72;
constexpr std::size_t kSqueeze = 76;
constexpr std::size_t kThumbstick = 84;
// Byte fields follow the layout from +104; hand tracking active, system touch, trigger click and
// trackpad touch are never written and stay zero.
constexpr std::size_t kActive = 105;
constexpr std::size_t kSystemClick = 106;
constexpr std::size_t kAClick = 108;
constexpr std::size_t kATouch = 109;
constexpr std::size_t kBClick = 110;
constexpr std::size_t kBTouch = 111;
constexpr std::size_t kTriggerTouch = 113;
constexpr std::size_t kThumbstickClick = 114;
constexpr std::size_t kThumbstickTouch = 115;

void PutFloat(RemoteRecord& record, std::size_t offset, float value) {
  // memcpy copies the float's bytes as they lie in memory, giving the machine's byte order without
  // casting into the byte array.
  std::memcpy(record.data() + offset, &value, sizeof(value));
}

void PutPose(RemoteRecord& record, std::size_t offset, const ovrPosef& pose) {
  const float values[7] = {pose.Orientation.x, pose.Orientation.y, pose.Orientation.z,
                           pose.Orientation.w, pose.Position.x,    pose.Position.y,
                           pose.Position.z};
  // Seven floats fill 28 bytes; for the head, bytes 104 to 131.
  for (int i = 0; i < 7; ++i) PutFloat(record, offset + 4 * static_cast<std::size_t>(i), values[i]);
}

void PutVector(RemoteRecord& record, std::size_t offset, const ovrVector3f& v) {
  PutFloat(record, offset, v.x);
  PutFloat(record, offset + 4, v.y);
  PutFloat(record, offset + 8, v.z);
}

void PutBool(RemoteRecord& record, std::size_t offset, bool value) {
  record[offset] = value ? 1 : 0;
}

struct HandBits {
  uint32_t AClick, BClick, ThumbClick, SystemClick;
  uint32_t ATouch, BTouch, ThumbTouch, TriggerTouch;
};

// Row 0 is the left hand and row 1 the right, indexed by the hand argument.
constexpr HandBits kHandBits[2] = {
    {ovrButton_X, ovrButton_Y, ovrButton_LThumb, ovrButton_Enter, ovrTouch_X, ovrTouch_Y,
     ovrTouch_LThumb, ovrTouch_LIndexTrigger},
    {ovrButton_A, ovrButton_B, ovrButton_RThumb, ovrButton_Home, ovrTouch_A, ovrTouch_B,
     ovrTouch_RThumb, ovrTouch_RIndexTrigger},
};

void PutController(RemoteRecord& record, std::size_t base, const OutputFrame& frame, int hand,
                   const OutputDevice* device) {
  // The driver reads an all-zero orientation as no rotation at all, which
  // is not a rotation: a missing hand keeps the identity.
  ovrPosef pose{};
  pose.Orientation.w = 1.0f;
  // Zero flags mean the runtime reported nothing for the hand, so the whole controller is switched
  // off; any nonzero flag sends the pose as it is.
  if (device != nullptr && device->Flags != 0) pose = device->Pose;
  PutPose(record, base, pose);
  if (device != nullptr && device->Flags != 0) {
    PutVector(record, base + kLinearVelocity, device->LinearVelocity);
    // The driver takes the angular velocity in the controller's own axes
    // and turns it into the room's; the take keeps it in the room's.
    const ovrQuatf& q = pose.Orientation;
    // The conjugate of the unit orientation is its inverse, turning the room-axis angular velocity
    // into the controller's axes.
    PutVector(record, base + kAngularVelocity,
              RotateVector(ovrQuatf{-q.x, -q.y, -q.z, q.w}, device->AngularVelocity));
  }
  // Trigger, squeeze and thumbstick are written even for an inactive hand, from the frame's
  // inputs.
  PutFloat(record, base + kTrigger, frame.IndexTrigger[hand]);
  PutFloat(record, base + kSqueeze, frame.HandTrigger[hand]);
  PutFloat(record, base + kThumbstick, frame.Thumbstick[hand].x);
  PutFloat(record, base + kThumbstick + 4, frame.Thumbstick[hand].y);
  PutBool(record, base + kActive, device != nullptr && device->Flags != 0);
  const HandBits& bits = kHandBits[hand];
  // Both hands read the same button and touch words; kHandBits picks each hand's bits.
  const uint32_t buttons = frame.TouchButtons;
  PutBool(record, base + kSystemClick, (buttons & bits.SystemClick) != 0);
  PutBool(record, base + kAClick, (buttons & bits.AClick) != 0);
  PutBool(record, base + kBClick, (buttons & bits.BClick) != 0);
  PutBool(record, base + kThumbstickClick, (buttons & bits.ThumbClick) != 0);
  PutBool(record, base + kATouch, (frame.TouchTouches & bits.ATouch) != 0);
  PutBool(record, base + kBTouch, (frame.TouchTouches & bits.BTouch) != 0);
  PutBool(record, base + kThumbstickTouch, (frame.TouchTouches & bits.ThumbTouch) != 0);
  PutBool(record, base + kTriggerTouch, (frame.TouchTouches & bits.TriggerTouch) != 0);
}

const OutputDevice* FindDevice(const OutputFrame& frame, OutputDeviceKind kind) {
  // Also bounded by kMaxOutputDevices, so a DeviceCount past the array is never followed.
  for (uint32_t i = 0; i < frame.DeviceCount && i < kMaxOutputDevices; ++i) {
    // The first device of that kind wins.
    if (frame.Devices[i].Kind == kind) return &frame.Devices[i];
  }
  return nullptr;
}

}  // namespace

RemoteRecord EncodeRemoteRecord(const OutputFrame& frame) {
  RemoteRecord record{};
  std::memcpy(record.data(), kHeader, sizeof(kHeader));
  ovrPosef head{};
  head.Orientation.w = 1.0f;
  if (const OutputDevice* device = FindDevice(frame, OutputDeviceKind::Head)) {
    if (device->Flags != 0) head = device->Pose;
  }
  PutPose(record, kRemoteHeadPoseOffset, head);
  PutController(record, kRemoteLeftOffset, frame, 0, FindDevice(frame, OutputDeviceKind::LeftHand));
  PutController(record, kRemoteRightOffset, frame, 1,
                FindDevice(frame, OutputDeviceKind::RightHand));
  return record;
}

}  // namespace telvane
