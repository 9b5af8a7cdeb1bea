/*
 * Describes takes from the runtime choice the command line made. OpenXr is recorded as "OpenXR"
 * and every other choice as "Virtual headset", next to the program version and the runtime's
 * version text.
 */
#include "app/take_description.h"

#include "app/program_version.h"
#include "runtime/ovr_api.h"

namespace telvane {

const char* RuntimeLinkName(RuntimeChoice runtime) {
  return runtime == RuntimeChoice::OpenXr ? "OpenXR" : "Virtual headset";
}

TakeInfo DescribeTakes(RuntimeChoice runtime) {
  TakeInfo info;
  info.ProgramVersion = kProgramVersion;
  info.RuntimeLink = RuntimeLinkName(runtime);
  const char* version = ovr_GetVersionString();
  info.RuntimeVersion = version != nullptr ? version : "";
  return info;
}

}  // namespace telvane
