/*
 * Opens a non-blocking socket to one resolved destination, sends whole records on it, drains what
 * the peer sends back, and closes it, turning errno values into messages that name the
 * destination. OpenSocketLink first closes any socket the link already holds, then tries each
 * resolved address, IPv4 first, until one connects. SendOnLink and DrainLink use the Fd it leaves.
 * CloseSocketLink leaves Fd at -1, which those two read as no connection.
 */
#include "output/socket_link.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace telvane {

namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

// Picks a message by error: refusal, the peer going away (EPIPE, ECONNRESET), a full buffer
// (EAGAIN), and anything else with the system's error text.
std::string FailureLine(const SocketLink& link, int error) {
  if (error == ECONNREFUSED) return "nothing listens at " + link.Where + " (connection refused)";
  if (error == EPIPE || error == ECONNRESET) {
    return "the receiver at " + link.Where + " went away (" + ErrnoText(error) + ")";
  }
  if (error == EAGAIN || error == EWOULDBLOCK) {
    return "the link to " + link.Where + " is full; a sample was dropped";
  }
  return "cannot send to " + link.Where + ": " + ErrnoText(error);
}

// Connects a non-blocking socket, waiting up to seconds.
int ConnectWithin(int fd, const addrinfo& address, double seconds) {
  if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  pollfd waiting{fd, POLLOUT, 0};
  // EINPROGRESS means the handshake goes on in the background, and poll waits for the socket to
  // become writable; the timeout is cut to whole milliseconds, so 2.5 seconds gives 2500.
  const int ready = poll(&waiting, 1, static_cast<int>(seconds * 1000.0));
  if (ready == 0) return ETIMEDOUT;
  if (ready < 0) return errno;
  int error = 0;
  socklen_t length = sizeof(error);
  // Writability alone is not success: SO_ERROR holds the outcome of the connect, 0 when it
  // connected.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

}  // namespace

Result<> OpenSocketLink(SocketLink& link, const Destination& where, LinkKind kind,
                        double connectSeconds) {
  // Releases any earlier socket, so Fd stays -1 unless a candidate below connects.
  CloseSocketLink(link);
  link.Kind = kind;
  // Set before resolving so that every failure message below can name the destination.
  link.Where = DestinationText(where);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = kind == LinkKind::Udp ? SOCK_DGRAM : SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(where.Port);
  const int resolved = getaddrinfo(where.Host.c_str(), port.c_str(), &hints, &found);
  if (resolved != 0) {
    return Fail("cannot resolve host \"" + where.Host + "\": " + gai_strerror(resolved));
  }
  // IPv4 first: most OSC receivers listen on IPv4 only, and a datagram to a
  // name's IPv6 address would find nobody there.
  std::vector<const addrinfo*> candidates;
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    if (address->ai_family == AF_INET) candidates.push_back(address);
  }
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    if (address->ai_family != AF_INET) candidates.push_back(address);
  }
  int lastError = 0;
  for (const addrinfo* address : candidates) {
    // Non-blocking from the start, so connect returns at once and sends do not wait; close-on-exec
    // keeps the descriptor out of child processes.
    const int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    // Only the last candidate's error survives the loop and is the one reported.
    lastError = ConnectWithin(fd, *address, connectSeconds);
    if (lastError == 0) {
      if (kind == LinkKind::Tcp) {
        int one = 1;
        // Turns off Nagle's delay, so each small record goes out without waiting for more bytes.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
      }
      link.Fd = fd;
      break;
    }
    close(fd);
  }
  freeaddrinfo(found);
  // Fd is set only on success; a timeout gets its own message because FailureLine has no case for
  // ETIMEDOUT.
  if (link.Fd >= 0) return Done{};
  if (lastError == ETIMEDOUT) return Fail("nothing answered at " + link.Where + " (timed out)");
  return Fail(FailureLine(link, lastError));
}

Result<> SendOnLink(SocketLink& link, const void* bytes, std::size_t size) {
  if (link.Fd < 0) return Fail("not connected to " + link.Where);
  const auto* data = static_cast<const unsigned char*>(bytes);
  std::size_t sent = 0;
  while (sent < size) {
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE, and MSG_DONTWAIT keeps a
    // full buffer from blocking; a datagram is sent whole or fails.
    const ssize_t n = send(link.Fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A stream that took part of a record must get the rest: wait briefly
      // for room rather than leave the receiver out of step.
      if (link.Kind == LinkKind::Tcp && sent > 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd waiting{link.Fd, POLLOUT, 0};
        // Waits at most 100 ms for each wait; a stream that has sent nothing of this record fails
        // at once instead.
        if (poll(&waiting, 1, 100) > 0) continue;
      }
      return Fail(FailureLine(link, errno));
    }
    sent += static_cast<std::size_t>(n);
  }
  return Done{};
}

bool DrainLink(SocketLink& link) {
  if (link.Fd < 0) return false;
  unsigned char discard[1024];
  while (true) {
    const ssize_t n = recv(link.Fd, discard, sizeof(discard), MSG_DONTWAIT);
    if (n > 0) continue;
    if (n == 0) return false;
    // Reads until nothing is left; only a would-block or interrupted read counts as the link still
    // being up, so any other read error also returns false.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  }
}

void CloseSocketLink(SocketLink& link) {
  if (link.Fd >= 0) close(link.Fd);
  // Fd is reset even when it was already -1, so closing twice does nothing more.
  link.Fd = -1;
}

}  // namespace telvane
