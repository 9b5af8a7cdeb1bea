// Where the OpenXR loader meets the layer: the negotiation, the instance's
// creation through the rest of the chain, and the function look-up that
// hands out the layer's own functions for the instance it serves.
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "openxr_layer/layer_state.h"
#include "openxr_layer/loader_interface.h"

namespace telvane {

namespace {

// Every instance's next look-up: the layer serves the first instance and
// passes every other one through.
std::mutex& NextMutex() {
  // This one mutex guards both the per-instance map and the last look-up.
  static std::mutex mutex;
  return mutex;
}

std::unordered_map<XrInstance, PFN_xrGetInstanceProcAddr>& NextLookUps() {
  static std::unordered_map<XrInstance, PFN_xrGetInstanceProcAddr> lookUps;
  return lookUps;
}

// Holds the next look-up of the most recently created instance. It answers for handles that are
// not in the map, such as XR_NULL_HANDLE.
PFN_xrGetInstanceProcAddr& LastNextLookUp() {
  static PFN_xrGetInstanceProcAddr last = nullptr;
  return last;
}

XRAPI_ATTR XrResult XRAPI_CALL GetInstanceProcAddr(XrInstance instance, const char* name,
                                                   PFN_xrVoidFunction* function);

PFN_xrGetInstanceProcAddr NextLookUpOf(XrInstance instance) {
  std::lock_guard lock(NextMutex());
  const auto found = NextLookUps().find(instance);
  // The lock makes the find and the fallback read a consistent pair against a concurrent instance
  // creation.
  return found != NextLookUps().end() ? found->second : LastNextLookUp();
}

XRAPI_ATTR XrResult XRAPI_CALL GetInstanceProcAddr(XrInstance instance, const char* name,
                                                   PFN_xrVoidFunction* function) {
  // The layer's own look-up is always answered with itself. Every other name is first resolved by
  // the next link in the chain, so a name the chain refuses is never replaced.
  if (name == nullptr || function == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  if (std::strcmp(name, "xrGetInstanceProcAddr") == 0) {
    *function = reinterpret_cast<PFN_xrVoidFunction>(&GetInstanceProcAddr);
    return XR_SUCCESS;
  }
  const PFN_xrGetInstanceProcAddr next = NextLookUpOf(instance);
  // Before any instance exists there is no next look-up, so the call fails with
  // XR_ERROR_HANDLE_INVALID.
  if (next == nullptr) return XR_ERROR_HANDLE_INVALID;
  const XrResult result = next(instance, name, function);
  if (XR_FAILED(result)) return result;
  Layer* layer = LayerOf(instance);
  // The layer's functions replace the runtime's only for the instance the layer serves, and only
  // while it is active.
  if (layer != nullptr && layer->Active) {
    if (PFN_xrVoidFunction ours = InterceptedFunction(name)) *function = ours;
  }
  return result;
}

XRAPI_ATTR XrResult XRAPI_CALL CreateApiLayerInstance(const XrInstanceCreateInfo* info,
                                                      const XrApiLayerCreateInfo* layerInfo,
                                                      XrInstance* instance) {
  if (layerInfo == nullptr || layerInfo->nextInfo == nullptr ||
      layerInfo->nextInfo->nextGetInstanceProcAddr == nullptr ||
      layerInfo->nextInfo->nextCreateApiLayerInstance == nullptr)
    return XR_ERROR_INITIALIZATION_FAILED;
  const XrApiLayerNextInfo& mine = *layerInfo->nextInfo;
  XrApiLayerCreateInfo forward = *layerInfo;
  // The layer's own link is stripped from the chain before creation is passed down, so the next
  // layer sees its own link first.
  forward.nextInfo = mine.next;
  const XrResult result = mine.nextCreateApiLayerInstance(info, &forward, instance);
  if (XR_FAILED(result)) return result;
  {
    std::lock_guard lock(NextMutex());
    NextLookUps()[*instance] = mine.nextGetInstanceProcAddr;
    // The look-up is stored before StartLayer runs, so calls made during the start can already
    // reach the next link.
    LastNextLookUp() = mine.nextGetInstanceProcAddr;
  }
  Layer& layer = *TheLayer();
  std::lock_guard lock(layer.Mutex);
  // Only the first instance starts the layer. Later instances pass through until StopLayer clears
  // Instance.
  if (layer.Instance == XR_NULL_HANDLE) StartLayer(layer, *instance, mine.nextGetInstanceProcAddr);
  return result;
}

}  // namespace

}  // namespace telvane

extern "C" __attribute__((visibility("default"))) XRAPI_ATTR XrResult XRAPI_CALL
xrNegotiateLoaderApiLayerInterface(const XrNegotiateLoaderInfo* loaderInfo,
                                   const char* /*layerName*/, XrNegotiateApiLayerRequest* request) {
  // Negotiation fails unless both structs have the expected type, version and size, and the
  // loader's interface range includes the layer's version.
  if (loaderInfo == nullptr || request == nullptr ||
      loaderInfo->structType != XR_LOADER_INTERFACE_STRUCT_LOADER_INFO ||
      loaderInfo->structVersion != XR_LOADER_INFO_STRUCT_VERSION ||
      loaderInfo->structSize != sizeof(XrNegotiateLoaderInfo) ||
      request->structType != XR_LOADER_INTERFACE_STRUCT_API_LAYER_REQUEST ||
      request->structVersion != XR_API_LAYER_INFO_STRUCT_VERSION ||
      request->structSize != sizeof(XrNegotiateApiLayerRequest) ||
      loaderInfo->minInterfaceVersion > XR_CURRENT_LOADER_API_LAYER_VERSION ||
      loaderInfo->maxInterfaceVersion < XR_CURRENT_LOADER_API_LAYER_VERSION)
    return XR_ERROR_INITIALIZATION_FAILED;
  request->layerInterfaceVersion = XR_CURRENT_LOADER_API_LAYER_VERSION;
  request->layerApiVersion = XR_CURRENT_API_VERSION;
  request->getInstanceProcAddr = &telvane::GetInstanceProcAddr;
  request->createApiLayerInstance = &telvane::CreateApiLayerInstance;
  return XR_SUCCESS;
}
