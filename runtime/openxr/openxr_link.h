// The runtime link to an OpenXR runtime: the one the loader finds (or the
// one XR_RUNTIME_JSON names), joined as an invisible client.
#pragma once

#include "runtime/runtime_link.h"

namespace telvane {

const RuntimeLink& OpenXrRuntimeLink();

}  // namespace telvane
