/*
 * Wraps one OscEncoder and one UDP SocketLink. Opening resets the encoder and both counters. Each
 * sample is encoded and then sent as one datagram, and the counters grow only after a send
 * succeeds.
 */
#include "output/osc_sender.h"

namespace telvane {

Result<> OpenOscSender(OscSender& sender, const Destination& where, OscFormat format) {
  FreeOscEncoder(sender.Encoder);
  sender.Encoder.Format = format;
  sender.SamplesSent = 0;
  sender.MessagesSent = 0;
  return OpenSocketLink(sender.Link, where, LinkKind::Udp, 0.0);
}

Result<> SendOscFrame(OscSender& sender, const OutputFrame& frame) {
  if (!EncodeFrame(sender.Encoder, frame)) return Fail("cannot encode the OSC messages");
  Result<> sent = SendOnLink(sender.Link, sender.Encoder.Bytes.data(), sender.Encoder.Bytes.size());
  if (!sent.Ok) return sent;
  ++sender.SamplesSent;
  // Messages is the message count EncodeFrame left for the bundle just sent.
  sender.MessagesSent += sender.Encoder.Messages;
  return Done{};
}

void CloseOscSender(OscSender& sender) {
  CloseSocketLink(sender.Link);
  FreeOscEncoder(sender.Encoder);
}

}  // namespace telvane
