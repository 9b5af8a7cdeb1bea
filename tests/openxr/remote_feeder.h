// Drives the test runtime's remote driver over TCP: head and controller
// poses, buttons, triggers, thumbsticks and controller presence, in the
// driver's own wire record.
#pragma once

// The driver's header must come first (see its own note on winsock).
#include "drivers/remote/r_interface.h"

namespace telvane::test {

struct RemoteFeeder {
  int Socket = -1;
};

// The driver's starting state: head 1.6 m up, both controllers on.
r_remote_data RestingRemoteData();

// Connects to the driver on 127.0.0.1:4242, trying for up to `seconds`.
bool ConnectFeeder(RemoteFeeder& feeder, double seconds);

// Sends one whole record; the driver keeps the latest.
bool Feed(RemoteFeeder& feeder, const r_remote_data& data);

void CloseFeeder(RemoteFeeder& feeder);

}  // namespace telvane::test
