// Control of the built-in virtual headset that implements the runtime
// operations of ovr_api.h. Its state is a pure function of the scenario and
// of the runtime clock, so a fixed clock gives fixed answers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/ovr_api.h"
#include "text/result.h"

namespace telvane {

// Environment variable naming a JSON scenario file read by ovr_Initialize.
inline constexpr const char* kScenarioEnvVar = "TELVANE_SCENARIO";

enum class NonFiniteKind { None, NaN, Infinity };

// How a virtual tracker moves: worn on the body (its offset turns and walks
// with the head's yaw and position, below the eyes), standing still in the
// room at its offset, or circling the play area's centre at its offset's
// distance and height.
enum class TrackerMotion { Body, Still, Orbit };

struct VirtualTracker {
  std::string Name;  // any bytes, as a runtime might report them
  std::string Role;  // "waist", "left foot", ...; may be empty
  TrackerMotion Motion = TrackerMotion::Body;
  ovrVector3f Offset{0.0f, -0.7f, 0.0f};
  // Seconds of the clock between which the tracker is listed; outside them
  // the runtime does not list it (a tracker switched off or out of range).
  double From = 0.0;
  double Until = 1e300;
};

struct VirtualHeadsetScenario {
  bool Motion = true;  // false: every pose stays fixed
  bool InitializeFails = false;
  bool CreateFails = false;  // ovr_Create succeeds in linking but yields no session
  unsigned int ConnectedControllers = ovrControllerType_LTouch | ovrControllerType_RTouch |
                                      ovrControllerType_Remote | ovrControllerType_Object0;
  int SensorCount = 3;  // 0 to 8
  bool Boundary = true;
  int InitialHudMode = 0;
  NonFiniteKind NonFinite = NonFiniteKind::None;  // injected into poses and inputs
  std::vector<VirtualTracker> Trackers;           // none by default
  bool HandJoints = false;                        // both hands' joints, following the hand poses
  bool Gaze = false;                              // the eye gaze, from the head

  // Overrides for tests and scenario files; unset means the built-in model.
  std::optional<ovrHmdDesc> HmdDesc;
  std::optional<ovrSizei> FovTextureSize;
  std::optional<std::vector<ovrVector3f>> OuterBoundary;
  std::optional<std::vector<ovrVector3f>> PlayArea;
  // Points the fetching boundary query reports beyond those the counting
  // query announced (a runtime whose boundary changes between the calls).
  int BoundaryExtraPointsOnFetch = 0;
};

// Parses a scenario from JSON text.
Result<VirtualHeadsetScenario> ParseScenario(const std::string& jsonText);

// Reads and parses a scenario file; a failure names the problem, not the file.
Result<VirtualHeadsetScenario> LoadScenarioFile(const std::string& path);

// Replaces the scenario. Takes effect at once and for the next ovr_Initialize,
// which then no longer reads the environment variable.
void SetVirtualHeadsetScenario(const VirtualHeadsetScenario& scenario);

// Back to the default: ovr_Initialize reads the environment variable again.
void ResetVirtualHeadset();

// Fixes the runtime clock at the given seconds; std::nullopt returns to the
// real clock, counted from ovr_Initialize.
void SetVirtualHeadsetClock(std::optional<double> seconds);

}  // namespace telvane
