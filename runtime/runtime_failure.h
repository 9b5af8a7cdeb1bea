// The runtime's own words for why its last operation failed.
#pragma once

#include <string>

namespace telvane {

// What ovr_GetLastErrorInfo says, or `otherwise` when it says nothing.
std::string RuntimeFailure(const char* otherwise);

}  // namespace telvane
