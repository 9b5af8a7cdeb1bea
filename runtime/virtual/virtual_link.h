// The built-in virtual headset as a runtime link, for the program to select.
#pragma once

#include "runtime/runtime_link.h"

namespace telvane {

const RuntimeLink& VirtualRuntimeLink();

}  // namespace telvane
