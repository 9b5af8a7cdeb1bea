// A stand-in OpenXR runtime that offers time conversion but not the headless
// extension, and creates no instance: the program must refuse it with one
// line naming the missing extension.
#include <openxr/openxr.h>

#include <cstdio>
#include <cstring>

namespace {

// The loader's negotiation records, as the loader lays them out.
struct LoaderInfo {
  int StructType;
  uint32_t StructVersion;
  size_t StructSize;
  uint32_t MinInterfaceVersion;
  uint32_t MaxInterfaceVersion;
  XrVersion MinApiVersion;
  XrVersion MaxApiVersion;
};

struct RuntimeRequest {
  int StructType;
  uint32_t StructVersion;
  size_t StructSize;
  uint32_t RuntimeInterfaceVersion;
  XrVersion RuntimeApiVersion;
  // Filled in by the negotiation so the loader resolves every other entry point through it.
  PFN_xrGetInstanceProcAddr GetInstanceProcAddr;
};

// Follows the two-call pattern: with capacity 0 only the count is reported. Otherwise one entry is
// written, offering time conversion and leaving out the headless extension.
XRAPI_ATTR XrResult XRAPI_CALL EnumerateInstanceExtensionProperties(
    const char*, uint32_t capacity, uint32_t* count, XrExtensionProperties* properties) {
  *count = 1;
  if (capacity == 0) return XR_SUCCESS;
  properties[0].extensionVersion = 1;
  // Bounded by the name buffer's size, so the string can never overrun it.
  std::snprintf(properties[0].extensionName, sizeof(properties[0].extensionName), "%s",
                "XR_KHR_convert_timespec_time");
  return XR_SUCCESS;
}

// Reports no API layers and touches no output array.
XRAPI_ATTR XrResult XRAPI_CALL EnumerateApiLayerProperties(uint32_t, uint32_t* count,
                                                           XrApiLayerProperties*) {
  *count = 0;
  return XR_SUCCESS;
}

// Every attempt to create an instance fails, so no instance ever exists.
XRAPI_ATTR XrResult XRAPI_CALL CreateInstance(const XrInstanceCreateInfo*, XrInstance*) {
  return XR_ERROR_RUNTIME_FAILURE;
}

// Resolves only the four entry points the loader needs before an instance exists. Any other name
// leaves null and returns FUNCTION_UNSUPPORTED.
XRAPI_ATTR XrResult XRAPI_CALL GetInstanceProcAddr(XrInstance, const char* name,
                                                   PFN_xrVoidFunction* function) {
  *function = nullptr;
  if (std::strcmp(name, "xrGetInstanceProcAddr") == 0)
    *function = reinterpret_cast<PFN_xrVoidFunction>(GetInstanceProcAddr);
  else if (std::strcmp(name, "xrEnumerateInstanceExtensionProperties") == 0)
    *function = reinterpret_cast<PFN_xrVoidFunction>(EnumerateInstanceExtensionProperties);
  else if (std::strcmp(name, "xrEnumerateApiLayerProperties") == 0)
    *function = reinterpret_cast<PFN_xrVoidFunction>(EnumerateApiLayerProperties);
  else if (std::strcmp(name, "xrCreateInstance") == 0)
    *function = reinterpret_cast<PFN_xrVoidFunction>(CreateInstance);
  return *function != nullptr ? XR_SUCCESS : XR_ERROR_FUNCTION_UNSUPPORTED;
}

}  // namespace

// Exported with default visibility so the loader can find it by name even when other symbols are
// hidden.
extern "C" __attribute__((visibility("default"))) XRAPI_ATTR XrResult XRAPI_CALL
xrNegotiateLoaderRuntimeInterface(const LoaderInfo* info, RuntimeRequest* request) {
  if (info == nullptr || request == nullptr || info->MinInterfaceVersion > 1)
    return XR_ERROR_INITIALIZATION_FAILED;
  request->RuntimeInterfaceVersion = 1;
  // Reports the API version of the OpenXR header this file was built with.
  request->RuntimeApiVersion = XR_CURRENT_API_VERSION;
  request->GetInstanceProcAddr = GetInstanceProcAddr;
  return XR_SUCCESS;
}
