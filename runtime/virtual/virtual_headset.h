// Control of the built-in virtual headset that implements the runtime
// operations of ovr_api.h. Its state is a pure function of the scenario and
// of the runtime clock, so a fixed clock gives fixed answers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/ovr_api.h"

namespace telvane {

// Environment variable naming a JSON scenario file read by ovr_Initialize.
inline constexpr const char* kScenarioEnvVar = "TELVANE_SCENARIO";

enum class NonFiniteKind { None, NaN, Infinity };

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

  // Overrides for tests and scenario files; unset means the built-in model.
  std::optional<ovrHmdDesc> HmdDesc;
  std::optional<ovrSizei> FovTextureSize;
  std::optional<std::vector<ovrVector3f>> OuterBoundary;
  std::optional<std::vector<ovrVector3f>> PlayArea;
  // Points the fetching boundary query reports beyond those the counting
  // query announced (a runtime whose boundary changes between the calls).
  int BoundaryExtraPointsOnFetch = 0;
};

// Parses a scenario from JSON text. On failure returns false and sets error.
bool ParseScenario(const std::string& jsonText, VirtualHeadsetScenario& scenario,
                   std::string& error);

// Reads and parses a scenario file; the error names the problem, not the file.
bool LoadScenarioFile(const std::string& path, VirtualHeadsetScenario& scenario,
                      std::string& error);

// Replaces the scenario. Takes effect at once and for the next ovr_Initialize,
// which then no longer reads the environment variable.
void SetVirtualHeadsetScenario(const VirtualHeadsetScenario& scenario);

// Back to the default: ovr_Initialize reads the environment variable again.
void ResetVirtualHeadset();

// Fixes the runtime clock at the given seconds; std::nullopt returns to the
// real clock, counted from ovr_Initialize.
void SetVirtualHeadsetClock(std::optional<double> seconds);

}  // namespace telvane
