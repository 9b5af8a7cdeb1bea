/*
 * Opens and closes the runtime session of window-less commands: the link chosen by line.Runtime is
 * selected, the runtime is started and one session is created. A failure in either step is
 * reported once and gives null, and a failed create shuts the runtime down again, so a caller
 * closes only a session it got back.
 */
#include "app/commands/command_session.h"

#include "runtime/openxr/openxr_link.h"
#include "runtime/runtime_failure.h"
#include "runtime/runtime_link.h"
#include "runtime/start_params.h"
#include "runtime/virtual/virtual_link.h"
#include "text/report.h"

namespace telvane {

ovrSession OpenCommandSession(const CommandLine& line) {
  SelectRuntimeLink(line.Runtime == RuntimeChoice::OpenXr ? OpenXrRuntimeLink()
                                                          : VirtualRuntimeLink());
  const ovrInitParams params = RuntimeStartParams();
  if (OVR_FAILURE(ovr_Initialize(&params))) {
    Report(RuntimeFailure("cannot start the runtime link"));
    return nullptr;
  }
  ovrSession session = nullptr;
  ovrGraphicsLuid luid{};
  // A success code with a null session still counts as a failure.
  if (OVR_FAILURE(ovr_Create(&session, &luid)) || session == nullptr) {
    Report(RuntimeFailure("the runtime gave no session"));
    ovr_Shutdown();
    return nullptr;
  }
  return session;
}

void CloseCommandSession(ovrSession session) {
  ovr_Destroy(session);
  ovr_Shutdown();
}

}  // namespace telvane
