// A socket connected to one destination: UDP for OSC, TCP for a Monado
// remote driver. Sends never wait: a datagram that does not fit is dropped,
// and a stream that cannot take a record reports it.
#pragma once

#include <cstddef>
#include <string>

#include "output/destination.h"
#include "text/result.h"

namespace telvane {

enum class LinkKind { Udp, Tcp };

struct SocketLink {
  int Fd = -1;
  LinkKind Kind = LinkKind::Udp;
  std::string Where;  // "HOST:PORT", for messages
};

// Resolves the host and connects; for TCP waits up to connectSeconds for the
// connection. On failure the link is closed.
Result<> OpenSocketLink(SocketLink& link, const Destination& where, LinkKind kind,
                        double connectSeconds);

// Sends the bytes whole.
Result<> SendOnLink(SocketLink& link, const void* bytes, std::size_t size);

// Reads and discards whatever the peer has sent, without waiting. False when
// the peer has closed the connection.
bool DrainLink(SocketLink& link);

void CloseSocketLink(SocketLink& link);

}  // namespace telvane
