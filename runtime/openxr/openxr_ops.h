// The OpenXR link's implementations of the runtime operations, which its
// link record (OpenXrRuntimeLink) hands to the dispatch: the session's life
// in openxr_session.cpp, the queries in openxr_ops.cpp.
#pragma once

#include "runtime/ovr_operations.h"

namespace telvane::openxr_link {

TELVANE_OVR_OPERATIONS(TELVANE_DECLARE_LINK_OPERATION)

}  // namespace telvane::openxr_link
