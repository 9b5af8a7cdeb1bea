// What a take records about the program and the runtime it came from.
#pragma once

#include "app/command_line.h"
#include "takes/take_file.h"

namespace telvane {

// The name of a runtime link as a take records it.
const char* RuntimeLinkName(RuntimeChoice runtime);

// Program version, runtime link and the runtime's version text, for a runtime
// that is initialised. The headset description is read when a take starts.
TakeInfo DescribeTakes(RuntimeChoice runtime);

}  // namespace telvane
