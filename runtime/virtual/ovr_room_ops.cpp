// Runtime operations about the room: sensors and boundary outlines.
#include <algorithm>
#include <vector>

#include "runtime/ovr_api.h"
#include "runtime/virtual/headset_state.h"
#include "runtime/virtual/non_finite.h"
#include "runtime/virtual/room_model.h"
#include "runtime/virtual/virtual_ops.h"

namespace telvane {
namespace {

unsigned int SensorCount() {
  // The scenario's value is clamped to 0..8, so a negative count means no sensors. The count,
  // tracker-description and tracker-pose calls all use this same bound.
  return static_cast<unsigned int>(std::clamp(HeadsetState().Scenario.SensorCount, 0, 8));
}

}  // namespace

namespace virtual_headset {

unsigned int GetTrackerCount(ovrSession session) {
  return IsLiveSession(session) ? SensorCount() : 0;
}

ovrTrackerDesc GetTrackerDesc(ovrSession session, unsigned int trackerDescIndex) {
  // An index at or past the count, or a dead session, gets a zero-filled description with nothing
  // injected.
  if (!IsLiveSession(session) || trackerDescIndex >= SensorCount()) return ovrTrackerDesc{};
  ovrTrackerDesc desc = SensorFrustum();
  // Every sensor starts from the same frustum. The scenario's NonFinite setting may then overwrite
  // some of its members.
  InjectNonFinite(HeadsetState().Scenario.NonFinite, desc);
  return desc;
}

ovrTrackerPose GetTrackerPose(ovrSession session, unsigned int trackerPoseIndex) {
  // For example, with SensorCount 3, indices 0 to 2 get a pose placed around the play area and
  // index 3 gets an empty pose.
  if (!IsLiveSession(session) || trackerPoseIndex >= SensorCount()) return ovrTrackerPose{};
  const VirtualHeadsetScenario& scenario = HeadsetState().Scenario;
  ovrTrackerPose pose = SensorPose(scenario, trackerPoseIndex);
  InjectNonFinite(scenario.NonFinite, pose);
  return pose;
}

ovrResult GetBoundaryGeometry(ovrSession session, ovrBoundaryType boundaryType,
                              ovrVector3f* outFloorPoints, int* outFloorPointsCount) {
  // Without a count pointer nothing can be reported, so this is checked before the session and
  // leaves nothing written.
  if (outFloorPointsCount == nullptr) return ovrError_InvalidParameter;
  if (!IsLiveSession(session)) {
    *outFloorPointsCount = 0;
    return ovrError_InvalidSession;
  }
  const VirtualHeadsetScenario& scenario = HeadsetState().Scenario;
  std::vector<ovrVector3f> points;
  // Only the outer boundary and the play area are known. Any other type reports zero points and
  // fails.
  if (boundaryType == ovrBoundary_Outer) {
    points = OuterBoundaryPoints(scenario);
  } else if (boundaryType == ovrBoundary_PlayArea) {
    points = PlayAreaPoints(scenario);
  } else {
    *outFloorPointsCount = 0;
    return ovrError_InvalidParameter;
  }
  const int count = static_cast<int>(points.size());
  // A null buffer is the counting call: it reports how many points to allocate for and writes no
  // points.
  if (outFloorPoints == nullptr) {
    *outFloorPointsCount = count;
    return ovrSuccess;
  }
  // Non-finite values go only into fetched points, never into a count, so the counting call always
  // sees the plain outline.
  InjectNonFinite(scenario.NonFinite, points);
  std::copy(points.begin(), points.end(), outFloorPoints);
  // A boundary that grew since the counting call: the fetch writes the
  // points announced before but reports more.
  *outFloorPointsCount = count + std::max(0, scenario.BoundaryExtraPointsOnFetch);
  return ovrSuccess;
}

}  // namespace virtual_headset
}  // namespace telvane
