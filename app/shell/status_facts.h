// What the status bar says, gathered from the frame's state.
#pragma once

#include "panels/status_bar.h"

namespace telvane {

struct AppState;

// Measures the capture rate from what the capture side published and
// gathers the facts the status bar shows.
StatusFacts GatherStatusFacts(AppState& state);

}  // namespace telvane
