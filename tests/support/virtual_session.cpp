#include "tests/support/virtual_session.h"

namespace telvane {

ovrSession OpenVirtualSession(const VirtualHeadsetScenario& scenario, std::optional<double> clock) {
  SetVirtualHeadsetScenario(scenario);
  SetVirtualHeadsetClock(clock);
  if (OVR_FAILURE(ovr_Initialize(&kProgramInitParams))) return nullptr;
  ovrSession session = nullptr;
  ovrGraphicsLuid luid{};
  ovr_Create(&session, &luid);
  return session;
}

void CloseVirtualSession(ovrSession& session) {
  ovr_Destroy(session);
  session = nullptr;
  ovr_Shutdown();
  SetVirtualHeadsetClock(std::nullopt);
  ResetVirtualHeadset();
}

}  // namespace telvane
