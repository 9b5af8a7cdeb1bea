// The declarations of XR_MNDX_xdev_space (version 1), which the system's
// OpenXR headers do not carry: a list of every device the runtime tracks,
// each with a name and serial, and a space for each one that has a pose.
#pragma once

#include "runtime/openxr/openxr_functions.h"

namespace telvane {

// The name to look for among the runtime's extensions and to enable at instance creation.
inline constexpr const char* kXDevSpaceExtensionName = "XR_MNDX_xdev_space";

using XrXDevIdMNDX = uint64_t;
// A handle to a device list, made for a session through PFN_xrCreateXDevListMNDX and released
// through PFN_xrDestroyXDevListMNDX.
XR_DEFINE_HANDLE(XrXDevListMNDX)

inline constexpr XrStructureType kTypeSystemXDevSpaceProperties =
    static_cast<XrStructureType>(1000444001);
// Type tags written into each struct's type field before it is passed to the runtime; each struct
// below takes its matching tag.
inline constexpr XrStructureType kTypeCreateXDevListInfo = static_cast<XrStructureType>(1000444002);
inline constexpr XrStructureType kTypeGetXDevInfo = static_cast<XrStructureType>(1000444003);
inline constexpr XrStructureType kTypeXDevProperties = static_cast<XrStructureType>(1000444004);
inline constexpr XrStructureType kTypeCreateXDevSpaceInfo =
    static_cast<XrStructureType>(1000444005);

// Filled by the runtime through a next chain; supportsXDevSpace says whether the system offers
// these spaces.
struct XrSystemXDevSpacePropertiesMNDX {
  XrStructureType type;
  void* next;
  XrBool32 supportsXDevSpace;
};

struct XrCreateXDevListInfoMNDX {
  XrStructureType type;
  const void* next;
};

struct XrGetXDevInfoMNDX {
  XrStructureType type;
  const void* next;
  // The device to ask about, one of the ids the list enumerates.
  XrXDevIdMNDX id;
};

struct XrXDevPropertiesMNDX {
  XrStructureType type;
  void* next;
  // Name and serial come back as fixed 256-byte text fields.
  char name[256];
  char serial[256];
  // Only a device with this set can be given a space through the create call.
  XrBool32 canCreateSpace;
};

struct XrCreateXDevSpaceInfoMNDX {
  XrStructureType type;
  const void* next;
  XrXDevListMNDX xdevList;
  XrXDevIdMNDX id;
  // The space's pose relative to the device; the identity pose places it at the device itself.
  XrPosef offset;
};

using PFN_xrCreateXDevListMNDX = XrResult(XRAPI_PTR*)(XrSession, const XrCreateXDevListInfoMNDX*,
                                                      XrXDevListMNDX*);
using PFN_xrEnumerateXDevsMNDX = XrResult(XRAPI_PTR*)(XrXDevListMNDX, uint32_t, uint32_t*,
                                                      XrXDevIdMNDX*);
using PFN_xrGetXDevPropertiesMNDX = XrResult(XRAPI_PTR*)(XrXDevListMNDX, const XrGetXDevInfoMNDX*,
                                                         XrXDevPropertiesMNDX*);
using PFN_xrDestroyXDevListMNDX = XrResult(XRAPI_PTR*)(XrXDevListMNDX);
using PFN_xrCreateXDevSpaceMNDX = XrResult(XRAPI_PTR*)(XrSession, const XrCreateXDevSpaceInfoMNDX*,
                                                       XrSpace*);

}  // namespace telvane
