// The record a Monado remote driver reads from its TCP connection, one whole
// record per update (the driver keeps the latest), in the machine's byte
// order (little-endian here), with the driver's padding:
//
//   offset  size  field
//        0     8  header: the bytes "mndrmt3\0"
//        8    96  two per-view records (field of view, pose, padding): zero
//      104    28  head centre pose: orientation x y z w, position x y z (float)
//      132     4  per-view data valid (bool, zero) and 3 bytes of padding
//      136   120  left controller, see below
//      256   120  right controller
//      376        end
//
// A controller: pose (28 bytes) at +0, linear and angular velocity (12 each)
// at +28 and +40, five finger curls at +52, trigger value +72, squeeze value
// +76, squeeze force +80, thumbstick x y +84, trackpad force +92, trackpad
// x y +96, then one byte each from +104: hand tracking active, active,
// system click, system touch, a click, a touch, b click, b touch, trigger
// click, trigger touch, thumbstick click, thumbstick touch, trackpad touch,
// and 3 bytes of padding.
#pragma once

#include <array>
#include <cstddef>

#include "output/output_frame.h"

namespace telvane {

inline constexpr std::size_t kRemoteRecordSize = 376;
using RemoteRecord = std::array<unsigned char, kRemoteRecordSize>;

// Offsets within the record and within a controller.
inline constexpr std::size_t kRemoteHeadPoseOffset = 104;
inline constexpr std::size_t kRemoteLeftOffset = 136;
inline constexpr std::size_t kRemoteRightOffset = 256;

// Head, hands (with their velocities), buttons, touches and axes of frame. A
// hand the runtime did not track at all is sent as switched off; the driver
// knows no other loss, so a hand that lost only its position is sent as it
// is, tracked. On the left controller the driver's a and b are X and Y and
// its system button is Enter; on the right they are A, B and Home.
RemoteRecord EncodeRemoteRecord(const OutputFrame& frame);

}  // namespace telvane
