// The OSC messages of one sample, in either format, as one OSC bundle (one
// datagram). liblo does the OSC encoding.
//
// VMC ("vmc"), Unity's axes (see vmc_axes.h), per sample:
//   /VMC/Ext/Root/Pos "root" 0 0 0 0 0 0 1
//   /VMC/Ext/Hmd/Pos "Head" p.x p.y p.z q.x q.y q.z q.w
//   /VMC/Ext/Con/Pos "LeftHand" | "RightHand" ...
//   /VMC/Ext/Tra/Pos "Tracker<N>" ...
//   /VMC/Ext/OK 1
//   /VMC/Ext/T <time>
// A device the runtime does not track (no status flags) is left out.
//
// Telvane ("telvane"), the runtime's right-handed metres, per sample:
//   /telvane/head, /telvane/hand/left, /telvane/hand/right, /telvane/tracker/<N>
//       d time, f p.x p.y p.z, f q.x q.y q.z q.w, i status flags
//   /telvane/buttons d time, i remote buttons, i Touch buttons, i Touch touches
//   /telvane/axes d time, f left stick x y, right stick x y,
//       left and right index trigger, left and right hand trigger
#pragma once

#include <lo/lo.h>

#include <array>
#include <cstdint>
#include <vector>

#include "output/osc_format.h"
#include "output/output_frame.h"

namespace telvane {

// Encodes samples of one format. The OSC messages are built through liblo
// once for a layout of devices and kept; each sample writes its values into
// them and has liblo serialise the bundle again, so that a steady stream
// allocates nothing.
struct OscEncoder {
  OscFormat Format = OscFormat::Vmc;
  lo_bundle Bundle = nullptr;
  std::vector<lo_arg**> Arguments;  // of each message of Bundle, in order
  // What Bundle was built for: per device its kind, index and whether it is
  // sent.
  std::array<uint8_t, 3 * kMaxOutputDevices + 1> Layout{};
  std::vector<unsigned char> Bytes;  // the encoded bundle
  uint32_t Messages = 0;
};

// Encodes frame into encoder.Bytes. False (Bytes empty) when liblo could not
// build the bundle.
bool EncodeFrame(OscEncoder& encoder, const OutputFrame& frame);

void FreeOscEncoder(OscEncoder& encoder);

}  // namespace telvane
