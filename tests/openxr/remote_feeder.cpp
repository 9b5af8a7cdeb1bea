/*
 * Opens a loopback TCP connection to the remote driver, retrying until a deadline, then writes
 * whole r_remote_data records over it as raw bytes and closes it. RemoteFeeder holds only the
 * socket descriptor, which is -1 while unconnected. ConnectFeeder sets it, Feed needs it set, and
 * CloseFeeder closes it and resets it to -1, so a second close does nothing.
 */
#include "tests/openxr/remote_feeder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace telvane::test {

namespace {

constexpr uint16_t kRemotePort = 4242;

// Identity orientation at 1.3 m up and z = -0.5; only x differs, which spaces the two hands apart.
r_remote_controller_data RestingController(float x) {
  r_remote_controller_data c{};
  c.pose.orientation.w = 1.0f;
  c.pose.position = {x, 1.3f, -0.5f};
  c.active = true;
  return c;
}

}  // namespace

r_remote_data RestingRemoteData() {
  r_remote_data data{};
  data.header = R_HEADER_VALUE;
  data.head.center.orientation.w = 1.0f;
  data.head.center.position.y = 1.6f;
  data.left = RestingController(-0.2f);
  data.right = RestingController(0.2f);
  return data;
}

bool ConnectFeeder(RemoteFeeder& feeder, double seconds) {
  // Converting the double to the clock's own duration lets a fractional timeout such as 0.5 s be
  // added to now().
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kRemotePort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  while (true) {
    // A new socket is made on each attempt, because the one whose connect failed is closed before
    // the retry.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
      int one = 1;
      // Turns off Nagle batching so each small record goes out at once; a failure here is ignored.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
      feeder.Socket = fd;
      return true;
    }
    close(fd);
    // The deadline is checked only after a failed attempt, so at least one connect is tried even
    // when seconds is zero.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool Feed(RemoteFeeder& feeder, const r_remote_data& data) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&data);
  std::size_t sent = 0;
  while (sent < sizeof(data)) {
    // send may write only part of the record, so the loop resumes from the offset. MSG_NOSIGNAL
    // makes a closed peer return an error instead of raising SIGPIPE.
    const ssize_t n = send(feeder.Socket, bytes + sent, sizeof(data) - sent, MSG_NOSIGNAL);
    // A zero or negative result reports failure, and the record may be left partly sent.
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

void CloseFeeder(RemoteFeeder& feeder) {
  if (feeder.Socket >= 0) close(feeder.Socket);
  feeder.Socket = -1;
}

}  // namespace telvane::test
