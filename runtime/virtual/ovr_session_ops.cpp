// The virtual headset's operations about the link and the headset itself: initialise,
// sessions, description, version, integer properties and render size.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "records/error_info.h"
#include "runtime/ovr_api.h"
#include "runtime/virtual/headset_state.h"
#include "runtime/virtual/hmd_model.h"
#include "runtime/virtual/virtual_ops.h"
#include "text/printable_text.h"

namespace telvane {
namespace {

// Why a start failed, kept for ovr_GetLastErrorInfo.
ovrResult Refuse(VirtualHeadsetState& state, ovrResult result, std::string why) {
  // The code and the text are both kept for GetLastErrorInfo, and the code is returned too, so
  // callers can write return Refuse(...).
  state.LastResult = result;
  state.LastError = std::move(why);
  return result;
}

// One short line of printable text, whatever the path and the problem hold.
std::string ScenarioFileError(const std::string& path, const std::string& problem) {
  // Both parts pass through PrintableLine, the path cut at 50 and the problem at 120, so a path
  // holding control characters cannot break the message.
  return "scenario file \"" + PrintableLine(path, 50) + "\": " + PrintableLine(problem, 120);
}

// The scenario ovr_Initialize runs: the caller's, else the file named by the
// environment, else the default. False after reporting a bad file.
bool ChooseScenario(VirtualHeadsetState& state) {
  // A scenario set by the caller survives every Initialize. Otherwise the scenario is reset and
  // the file reread, so a changed file or variable takes effect at the next Initialize.
  if (state.ScenarioSetByCaller) return true;
  state.Scenario = VirtualHeadsetScenario{};
  const char* path = std::getenv(kScenarioEnvVar);
  // An unset or empty variable means the default scenario assigned just above.
  if (path == nullptr || path[0] == '\0') return true;
  const Result<VirtualHeadsetScenario> loaded = LoadScenarioFile(path);
  if (!loaded.Ok) {
    // After a bad file the state keeps the default scenario assigned above, and the file's problem
    // becomes the last error.
    Refuse(state, ovrError_Initialize, ScenarioFileError(path, loaded.Error));
    return false;
  }
  state.Scenario = loaded.Value;
  return true;
}

}  // namespace

namespace virtual_headset {

ovrResult Initialize(const ovrInitParams* params) {
  VirtualHeadsetState& state = HeadsetState();
  // A null params returns before any state changes, so an earlier successful initialise stays in
  // effect.
  if (params == nullptr) return ovrError_InvalidParameter;
  // Every real attempt first marks the runtime down and clears the last error. A failed Initialize
  // therefore leaves no session open and reports only its own failure.
  state.Initialized = false;
  state.SessionOpen = false;
  state.LastResult = ovrSuccess;
  state.LastError.clear();
  if (!ChooseScenario(state)) return ovrError_Initialize;
  if (state.Scenario.InitializeFails) {
    return Refuse(state, ovrError_Initialize,
                  "the virtual headset refuses to start, as its scenario asks");
  }
  state.Initialized = true;
  // The clock start is set only on success, and again on each later success.
  state.ClockStart = std::chrono::steady_clock::now();
  // The HUD mode returns to the scenario's starting value, and properties set with SetInt are
  // forgotten, on every successful Initialize.
  state.HudMode = state.Scenario.InitialHudMode;
  state.OtherProperties.clear();
  return ovrSuccess;
}

void Shutdown() {
  VirtualHeadsetState& state = HeadsetState();
  // Shutdown keeps the scenario, LastResult and LastError, so error info stays readable
  // afterwards.
  state.Initialized = false;
  state.SessionOpen = false;
}

void GetLastErrorInfo(ovrErrorInfo* errorInfo) {
  const VirtualHeadsetState& state = HeadsetState();
  FillErrorInfo(errorInfo, state.LastResult, state.LastError);
}

ovrResult Create(ovrSession* pSession, ovrGraphicsLuid* pLuid) {
  // The LUID is zeroed even when the call then fails.
  if (pLuid != nullptr) std::memset(pLuid, 0, sizeof(*pLuid));
  // pSession is set to null before the remaining checks, so each later failure leaves it null.
  if (pSession == nullptr) return ovrError_InvalidParameter;
  *pSession = nullptr;
  VirtualHeadsetState& state = HeadsetState();
  if (!state.Initialized) return ovrError_NotInitialized;
  if (state.Scenario.CreateFails) return ovrError_NoHmd;
  // The session handed out is the one IsLiveSession and Destroy compare against.
  state.SessionOpen = true;
  *pSession = SessionHandle();
  return ovrSuccess;
}

void Destroy(ovrSession session) {
  // Only the handle Create hands out closes the session. Null or any other value is ignored.
  if (session != nullptr && session == SessionHandle()) HeadsetState().SessionOpen = false;
}

ovrResult GetSessionStatus(ovrSession session, ovrSessionStatus* sessionStatus) {
  // The status is zeroed first, so a dead session reports no headset present.
  if (sessionStatus == nullptr) return ovrError_InvalidParameter;
  *sessionStatus = ovrSessionStatus{};
  if (!IsLiveSession(session)) return ovrError_InvalidSession;
  sessionStatus->HmdPresent = ovrTrue;
  return ovrSuccess;
}

const char* GetVersionString() { return kVirtualRuntimeVersion; }

ovrHmdDesc GetHmdDesc(ovrSession session) {
  if (!IsLiveSession(session)) return ovrHmdDesc{};
  const VirtualHeadsetScenario& scenario = HeadsetState().Scenario;
  // A scenario description replaces the default as a whole. The parser starts it from
  // DefaultHmdDesc, so keys a scenario leaves out keep their default values.
  return scenario.HmdDesc ? *scenario.HmdDesc : DefaultHmdDesc();
}

int GetInt(ovrSession session, const char* propertyName, int defaultVal) {
  if (!IsLiveSession(session) || propertyName == nullptr) return defaultVal;
  const VirtualHeadsetState& state = HeadsetState();
  // The HUD mode lives in its own field. Every other name is looked up in a map, and a name never
  // set returns defaultVal.
  if (std::strcmp(propertyName, OVR_PERF_HUD_MODE) == 0) return state.HudMode;
  const auto found = state.OtherProperties.find(propertyName);
  return found == state.OtherProperties.end() ? defaultVal : found->second;
}

ovrBool SetInt(ovrSession session, const char* propertyName, int value) {
  if (!IsLiveSession(session) || propertyName == nullptr) return ovrFalse;
  VirtualHeadsetState& state = HeadsetState();
  // Any non-null name is accepted and stored, and GetInt returns it until the next Initialize
  // clears the map.
  if (std::strcmp(propertyName, OVR_PERF_HUD_MODE) == 0)
    state.HudMode = value;
  else
    state.OtherProperties[propertyName] = value;
  return ovrTrue;
}

ovrSizei GetFovTextureSize(ovrSession session, ovrEyeType eye, ovrFovPort fov,
                           float pixelsPerDisplayPixel) {
  if (!IsLiveSession(session) || (eye != ovrEye_Left && eye != ovrEye_Right)) return ovrSizei{};
  const VirtualHeadsetScenario& scenario = HeadsetState().Scenario;
  // A fixed size from the scenario wins, and fov and pixelsPerDisplayPixel are then ignored.
  if (scenario.FovTextureSize) return *scenario.FovTextureSize;
  return RecommendedTextureSize(fov, pixelsPerDisplayPixel);
}

}  // namespace virtual_headset
}  // namespace telvane
