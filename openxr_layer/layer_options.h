// The layer's options, from the environment of the application it is
// loaded into.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "text/result.h"

namespace telvane {

inline constexpr const char* kLayerName = "XR_APILAYER_TELVANE_replay";

struct LayerOptions {
  std::string ReplayTake;  // TELVANE_REPLAY_TAKE: the take to replay; empty: none
  bool Loop = false;       // TELVANE_REPLAY_LOOP=1: start over at the take's end
  double Start = 0.0;      // TELVANE_REPLAY_START: seconds into the take at time zero
  std::string RecordTake;  // TELVANE_RECORD_TAKE: where to write what the application was given
};

// The options from variable (the value of a variable, null when unset);
// names lists the environment's variable names, so that a misspelt
// TELVANE_REPLAY_ or TELVANE_RECORD_ variable is refused rather than
// ignored.
Result<LayerOptions> ReadLayerOptions(const std::function<const char*(const char*)>& variable,
                                      const std::vector<std::string>& names);

// The same from this process's environment.
Result<LayerOptions> ReadLayerOptionsFromEnvironment();

}  // namespace telvane
