/*
 * Fills a take's description with the program version, the active runtime link's name, and the
 * runtime's version text, which is empty when the runtime gives none.
 */
#include "app/shell/take_description.h"

#include "app/shell/program_version.h"
#include "runtime/ovr_api.h"
#include "runtime/runtime_link.h"

namespace telvane {

TakeInfo DescribeTakes() {
  TakeInfo info;
  info.ProgramVersion = kProgramVersion;
  info.RuntimeLink = ActiveRuntimeLink().Name;
  const char* version = ovr_GetVersionString();
  info.RuntimeVersion = version != nullptr ? version : "";
  return info;
}

}  // namespace telvane
