// The headset runtime's client interface: the operations the program calls,
// under the names the runtime publishes, with the records they take and
// answer with (records/ovr_records.h). Each operation is one entry of
// runtime/ovr_operations.h, declared here as ovr_<Name>.
#pragma once

#include "records/ovr_records.h"
#include "runtime/ovr_operations.h"

#define TELVANE_DECLARE_OVR_OPERATION(Result, Op, Params, Args) Result ovr_##Op Params;
TELVANE_OVR_OPERATIONS(TELVANE_DECLARE_OVR_OPERATION)
#undef TELVANE_DECLARE_OVR_OPERATION
