// The virtual headset's implementations of the runtime operations, which
// its link record (VirtualRuntimeLink) hands to the dispatch.
#pragma once

#include "runtime/ovr_operations.h"

namespace telvane::virtual_headset {

TELVANE_OVR_OPERATIONS(TELVANE_DECLARE_LINK_OPERATION)

}  // namespace telvane::virtual_headset
