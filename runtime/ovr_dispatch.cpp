// The runtime operations of ovr_api.h, each forwarded to the active link.
#include "runtime/ovr_api.h"
#include "runtime/runtime_link.h"

using telvane::ActiveRuntimeLink;

#define TELVANE_DISPATCH_OPERATION(Result, Op, Params, Args) \
  Result ovr_##Op Params { return ActiveRuntimeLink().Op Args; }
TELVANE_OVR_OPERATIONS(TELVANE_DISPATCH_OPERATION)
#undef TELVANE_DISPATCH_OPERATION
