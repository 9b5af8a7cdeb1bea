// Injection of NaN or infinite values for scenarios that test how callers
// cope with a runtime reporting them. Each function changes a few members of
// the record (some positive, some negative infinities) and leaves the rest.
#pragma once

#include <vector>

#include "records/ovr_records.h"
#include "runtime/virtual/virtual_headset.h"

namespace telvane {

void InjectNonFinite(NonFiniteKind kind, ovrPoseStatef& pose);
void InjectNonFinite(NonFiniteKind kind, ovrTrackingState& state);
void InjectNonFinite(NonFiniteKind kind, ovrInputState& input);
void InjectNonFinite(NonFiniteKind kind, ovrTrackerDesc& desc);
void InjectNonFinite(NonFiniteKind kind, ovrTrackerPose& pose);
void InjectNonFinite(NonFiniteKind kind, std::vector<ovrVector3f>& points);

}  // namespace telvane
