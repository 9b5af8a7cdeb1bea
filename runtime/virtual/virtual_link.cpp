#include "runtime/runtime_link.h"
#include "runtime/virtual/virtual_ops.h"

namespace telvane {

const RuntimeLink& VirtualRuntimeLink() {
  using namespace virtual_headset;
  static const RuntimeLink link{
      "virtual",
      Initialize,
      Shutdown,
      Create,
      Destroy,
      GetSessionStatus,
      GetVersionString,
      GetHmdDesc,
      GetInt,
      SetInt,
      GetFovTextureSize,
      GetConnectedControllerTypes,
      GetInputState,
      GetTrackingState,
      GetDevicePoses,
      GetTrackerCount,
      GetTrackerDesc,
      GetTrackerPose,
      GetBoundaryGeometry,
  };
  return link;
}

}  // namespace telvane
