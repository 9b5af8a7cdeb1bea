// The OSC messages of one sample, in either format, as one OSC bundle (one
// datagram). liblo does the OSC encoding.
//
// The addresses, their arguments and the bone mapping are listed in
// docs/osc.md.
#pragma once

#include <lo/lo.h>

#include <cstdint>
#include <string>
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
  // What Bundle was built for: which messages, with which names. The next
  // sample's is written into Scratch (kept, so that a steady stream does not
  // allocate) and compared.
  std::string Layout;
  std::string Scratch;
  std::vector<unsigned char> Bytes;  // the encoded bundle
  uint32_t Messages = 0;
};

// Encodes frame into encoder.Bytes. False (Bytes empty) when liblo could not
// build the bundle.
bool EncodeFrame(OscEncoder& encoder, const OutputFrame& frame);

void FreeOscEncoder(OscEncoder& encoder);

}  // namespace telvane
