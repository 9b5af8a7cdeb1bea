/*
 * Asks the active link for its last error text, falling back to the caller's text when that is
 * empty.
 */
#include "runtime/runtime_failure.h"

#include "runtime/ovr_api.h"

namespace telvane {

std::string RuntimeFailure(const char* otherwise) {
  ovrErrorInfo info{};
  ovr_GetLastErrorInfo(&info);
  return info.ErrorString[0] != '\0' ? std::string(info.ErrorString) : std::string(otherwise);
}

}  // namespace telvane
