// What a take records about the program and the runtime it came from.
#pragma once

#include "takes/take_file.h"

namespace telvane {

// Program version, the active runtime link's name and the runtime's version
// text, for a runtime that is initialised. The headset description is read
// when a take starts.
TakeInfo DescribeTakes();

}  // namespace telvane
