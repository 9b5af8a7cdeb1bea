// The parameters the program starts the runtime link with.
#pragma once

#include "runtime/ovr_api.h"

namespace telvane {

// An invisible client (it never renders into the headset) asking for minor
// version 26 of the interface, with no log callback and the runtime's own
// connection timeout.
inline ovrInitParams RuntimeStartParams() {
  ovrInitParams params{};
  params.Flags = ovrInit_Invisible;
  params.RequestedMinorVersion = 26;
  params.LogCallback = nullptr;
  params.UserData = 0;
  params.ConnectionTimeoutMS = 0;
  return params;
}

}  // namespace telvane
