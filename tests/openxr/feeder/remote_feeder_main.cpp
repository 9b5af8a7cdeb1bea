// Feeds the test runtime's remote driver a head that walks a circle of
// 0.5 m radius, 1.6 m above the floor, facing ahead, until killed. The
// end-to-end test checks that the exported head track lies on that circle.
//   telvane_remote_feeder [SECONDS_TO_CONNECT]
#include "tests/openxr/remote_feeder.h"
// After the driver's header.
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  using namespace telvane::test;
  std::signal(SIGPIPE, SIG_IGN);
  const double connectSeconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  RemoteFeeder feeder;
  if (!ConnectFeeder(feeder, connectSeconds)) {
    std::fprintf(stderr, "telvane_remote_feeder: the remote driver is not listening\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  r_remote_data data = RestingRemoteData();
  while (true) {
    const double t =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    data.head.center.position.x = static_cast<float>(0.5 * std::cos(t));
    data.head.center.position.y = 1.6f;
    data.head.center.position.z = static_cast<float>(0.5 * std::sin(t));
    data.right.trigger_value.x = static_cast<float>(0.5 + 0.5 * std::sin(t));
    if (!Feed(feeder, data)) return 0;  // the runtime went away
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
