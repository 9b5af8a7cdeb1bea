#include "output/osc_sender.h"

namespace telvane {

std::string OpenOscSender(OscSender& sender, const Destination& where, OscFormat format) {
  FreeOscEncoder(sender.Encoder);
  sender.Encoder.Format = format;
  sender.SamplesSent = 0;
  sender.MessagesSent = 0;
  return OpenSocketLink(sender.Link, where, LinkKind::Udp, 0.0);
}

std::string SendOscFrame(OscSender& sender, const OutputFrame& frame) {
  if (!EncodeFrame(sender.Encoder, frame)) return "cannot encode the OSC messages";
  std::string error =
      SendOnLink(sender.Link, sender.Encoder.Bytes.data(), sender.Encoder.Bytes.size());
  if (!error.empty()) return error;
  ++sender.SamplesSent;
  sender.MessagesSent += sender.Encoder.Messages;
  return "";
}

void CloseOscSender(OscSender& sender) {
  CloseSocketLink(sender.Link);
  FreeOscEncoder(sender.Encoder);
}

}  // namespace telvane
