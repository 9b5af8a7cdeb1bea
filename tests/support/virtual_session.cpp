/*
 * Opens and closes a virtual headset session. The scenario and clock are set before
 * ovr_Initialize, so the runtime starts with them.
 */
#include "tests/support/virtual_session.h"

#include "runtime/start_params.h"

namespace telvane {

ovrSession OpenVirtualSession(const VirtualHeadsetScenario& scenario, std::optional<double> clock) {
  SetVirtualHeadsetScenario(scenario);
  SetVirtualHeadsetClock(clock);
  const ovrInitParams params = RuntimeStartParams();
  if (OVR_FAILURE(ovr_Initialize(&params))) return nullptr;
  ovrSession session = nullptr;
  ovrGraphicsLuid luid{};
  ovr_Create(&session, &luid);
  return session;
}

void CloseVirtualSession(ovrSession& session) {
  ovr_Destroy(session);
  session = nullptr;
  ovr_Shutdown();
  // Reset after shutdown, so the next open starts from the real clock and default headset.
  SetVirtualHeadsetClock(std::nullopt);
  ResetVirtualHeadset();
}

}  // namespace telvane
