/*
 * Builds once, on first call, the virtual headset's runtime link: each operation in
 * TELVANE_OVR_OPERATIONS points at the virtual_headset function of the same name, and ReadDevices
 * points at that namespace's reader.
 */
#include "runtime/virtual/virtual_link.h"

#include "runtime/virtual/virtual_ops.h"

namespace telvane {

const RuntimeLink& VirtualRuntimeLink() {
#define TELVANE_VIRTUAL_OPERATION(Result, Op, Params, Args) .Op = &virtual_headset::Op,
  static const RuntimeLink link{.Name = "virtual",
                                .Title = kVirtualLinkTitle,
                                .WritesHudMode = true,
                                .HandProfile = nullptr,
                                TELVANE_OVR_OPERATIONS(TELVANE_VIRTUAL_OPERATION).ReadDevices =
                                    &virtual_headset::ReadDevices};
#undef TELVANE_VIRTUAL_OPERATION
  return link;
}

}  // namespace telvane
