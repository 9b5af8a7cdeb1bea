#include "output/osc_sender.h"

namespace telvane {

std::string OpenOscSender(OscSender& sender, const Destination& where, OscFormat format) {
  sender.Format = format;
  sender.SamplesSent = 0;
  sender.MessagesSent = 0;
  return OpenSocketLink(sender.Link, where, LinkKind::Udp, 0.0);
}

std::string SendOscFrame(OscSender& sender, const OutputFrame& frame) {
  if (!EncodeFrame(sender.Format, frame, sender.Packet)) return "cannot encode the OSC messages";
  std::string error =
      SendOnLink(sender.Link, sender.Packet.Bytes.data(), sender.Packet.Bytes.size());
  if (!error.empty()) return error;
  ++sender.SamplesSent;
  sender.MessagesSent += sender.Packet.Messages;
  return "";
}

void CloseOscSender(OscSender& sender) { CloseSocketLink(sender.Link); }

}  // namespace telvane
