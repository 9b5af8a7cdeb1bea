// The virtual room: its outer boundary, the play area and the sensors.
#pragma once

#include <vector>

#include "records/ovr_records.h"
#include "runtime/virtual/virtual_headset.h"

namespace telvane {

// An irregular room outline of a few dozen floor points around the play area.
std::vector<ovrVector3f> DefaultOuterBoundary();
// A rectangle of four floor points, 3.0 m by 2.4 m around the origin.
std::vector<ovrVector3f> DefaultPlayArea();

// The scenario's outlines: its overrides, else the defaults; empty without a
// boundary.
std::vector<ovrVector3f> OuterBoundaryPoints(const VirtualHeadsetScenario& scenario);
std::vector<ovrVector3f> PlayAreaPoints(const VirtualHeadsetScenario& scenario);

// Sensor `index` of `count`, spread around the play area at about two metres
// high, looking at its centre (tilted down), connected and tracked.
ovrTrackerPose SensorPose(const VirtualHeadsetScenario& scenario, unsigned int index);
// The frustum every sensor reports.
ovrTrackerDesc SensorFrustum();

}  // namespace telvane
