// The records of the headset runtime's client interface: its types,
// constants and result codes, under the names and with the memory layout the
// runtime publishes. The operations that answer with them are in
// runtime/ovr_api.h. Positions are in metres, angles in radians, quaternions
// are stored x, y, z, w, times are seconds on the runtime's clock.
#pragma once

#include <cstdint>

using ovrResult = int32_t;
using ovrBool = char;

inline constexpr ovrBool ovrFalse = 0;
inline constexpr ovrBool ovrTrue = 1;

inline constexpr ovrResult ovrSuccess = 0;
inline constexpr ovrResult ovrError_MemoryAllocationFailure = -1000;
inline constexpr ovrResult ovrError_InvalidSession = -1002;
inline constexpr ovrResult ovrError_InvalidParameter = -1005;
inline constexpr ovrResult ovrError_NoHmd = -1007;
inline constexpr ovrResult ovrError_DeviceUnavailable = -1010;
inline constexpr ovrResult ovrError_Initialize = -3000;
inline constexpr ovrResult ovrError_NotInitialized = -3001;

inline bool OVR_SUCCESS(ovrResult result) { return result >= 0; }
inline bool OVR_FAILURE(ovrResult result) { return result < 0; }

// Why the runtime's last operation on this thread failed, in words.
struct ovrErrorInfo {
  ovrResult Result;
  char ErrorString[512];
};

// Opaque handle of a runtime session.
struct ovrHmdStruct;
using ovrSession = ovrHmdStruct*;

struct ovrGraphicsLuid {
  char Reserved[8];
};

struct ovrSizei {
  int w;
  int h;
};

struct ovrVector2f {
  float x;
  float y;
};

struct ovrVector3f {
  float x;
  float y;
  float z;
};

struct ovrQuatf {
  float x;
  float y;
  float z;
  float w;
};

struct ovrPosef {
  ovrQuatf Orientation;
  ovrVector3f Position;
};

struct ovrPoseStatef {
  ovrPosef ThePose;
  ovrVector3f AngularVelocity;      // radians per second
  ovrVector3f LinearVelocity;       // metres per second
  ovrVector3f AngularAcceleration;  // radians per second squared
  ovrVector3f LinearAcceleration;   // metres per second squared
  double TimeInSeconds;             // runtime clock
};

// Tangents of the half angles of a field of view.
struct ovrFovPort {
  float UpTan;
  float DownTan;
  float LeftTan;
  float RightTan;
};

enum ovrHmdType : int32_t {
  ovrHmd_None = 0,
  ovrHmd_DK2 = 6,
  ovrHmd_CV1 = 14,
};

enum ovrEyeType : int32_t {
  ovrEye_Left = 0,
  ovrEye_Right = 1,
  ovrEye_Count = 2,
};

enum ovrHmdCaps : uint32_t {
  ovrHmdCap_DebugDevice = 0x0010,
};

enum ovrTrackingCaps : uint32_t {
  ovrTrackingCap_Orientation = 0x0010,
  ovrTrackingCap_MagYawCorrection = 0x0020,
  ovrTrackingCap_Position = 0x0040,
};

enum ovrStatusBits : uint32_t {
  ovrStatus_OrientationTracked = 0x0001,
  ovrStatus_PositionTracked = 0x0002,
};

enum ovrTrackerFlags : uint32_t {
  ovrTracker_Connected = 0x0020,
  ovrTracker_PoseTracked = 0x0004,
};

struct ovrHmdDesc {
  ovrHmdType Type;
  char ProductName[64];
  char Manufacturer[64];
  int16_t VendorId;
  int16_t ProductId;
  char SerialNumber[24];
  int16_t FirmwareMajor;
  int16_t FirmwareMinor;
  uint32_t AvailableHmdCaps;
  uint32_t DefaultHmdCaps;
  uint32_t AvailableTrackingCaps;
  uint32_t DefaultTrackingCaps;
  ovrFovPort DefaultEyeFov[ovrEye_Count];
  ovrFovPort MaxEyeFov[ovrEye_Count];
  ovrSizei Resolution;  // the whole panel, in pixels
  float DisplayRefreshRate;
};

struct ovrTrackingState {
  ovrPoseStatef HeadPose;
  uint32_t StatusFlags;
  ovrPoseStatef HandPoses[2];  // 0 left, 1 right
  uint32_t HandStatusFlags[2];
  ovrPosef CalibratedOrigin;
};

enum ovrControllerType : int32_t {
  ovrControllerType_None = 0x0000,
  ovrControllerType_LTouch = 0x0001,
  ovrControllerType_RTouch = 0x0002,
  ovrControllerType_Touch = 0x0003,
  ovrControllerType_Remote = 0x0004,
  ovrControllerType_XBox = 0x0010,
  ovrControllerType_Object0 = 0x0100,
  ovrControllerType_Object1 = 0x0200,
  ovrControllerType_Object2 = 0x0400,
  ovrControllerType_Object3 = 0x0800,
  ovrControllerType_Active = static_cast<int32_t>(0xffffffff),
};

enum ovrButton : uint32_t {
  ovrButton_A = 0x00000001,
  ovrButton_B = 0x00000002,
  ovrButton_RThumb = 0x00000004,
  ovrButton_RShoulder = 0x00000008,
  ovrButton_X = 0x00000100,
  ovrButton_Y = 0x00000200,
  ovrButton_LThumb = 0x00000400,
  ovrButton_LShoulder = 0x00000800,
  ovrButton_Up = 0x00010000,
  ovrButton_Down = 0x00020000,
  ovrButton_Left = 0x00040000,
  ovrButton_Right = 0x00080000,
  ovrButton_Enter = 0x00100000,
  ovrButton_Back = 0x00200000,
  ovrButton_VolUp = 0x00400000,
  ovrButton_VolDown = 0x00800000,
  ovrButton_Home = 0x01000000,
};

enum ovrTouch : uint32_t {
  ovrTouch_A = 0x00000001,
  ovrTouch_B = 0x00000002,
  ovrTouch_RThumb = 0x00000004,
  ovrTouch_RThumbRest = 0x00000008,
  ovrTouch_RIndexTrigger = 0x00000010,
  ovrTouch_RIndexPointing = 0x00000020,
  ovrTouch_RThumbUp = 0x00000040,
  ovrTouch_X = 0x00000100,
  ovrTouch_Y = 0x00000200,
  ovrTouch_LThumb = 0x00000400,
  ovrTouch_LThumbRest = 0x00000800,
  ovrTouch_LIndexTrigger = 0x00001000,
  ovrTouch_LIndexPointing = 0x00002000,
  ovrTouch_LThumbUp = 0x00004000,
};

struct ovrInputState {
  double TimeInSeconds;
  uint32_t Buttons;
  uint32_t Touches;
  float IndexTrigger[2];
  float HandTrigger[2];
  ovrVector2f Thumbstick[2];
  ovrControllerType ControllerType;
  float IndexTriggerNoDeadzone[2];
  float HandTriggerNoDeadzone[2];
  ovrVector2f ThumbstickNoDeadzone[2];
  float IndexTriggerRaw[2];
  float HandTriggerRaw[2];
  ovrVector2f ThumbstickRaw[2];
};

struct ovrTrackerDesc {
  float FrustumHFovInRadians;
  float FrustumVFovInRadians;
  float FrustumNearZInMeters;
  float FrustumFarZInMeters;
};

struct ovrTrackerPose {
  uint32_t TrackerFlags;
  ovrPosef Pose;
  ovrPosef LeveledPose;  // the pose with pitch and roll removed
};

enum ovrTrackedDeviceType : int32_t {
  ovrTrackedDevice_None = 0x0000,
  ovrTrackedDevice_HMD = 0x0001,
  ovrTrackedDevice_LTouch = 0x0002,
  ovrTrackedDevice_RTouch = 0x0004,
  ovrTrackedDevice_Touch = 0x0006,
  ovrTrackedDevice_Object0 = 0x0010,
  ovrTrackedDevice_Object1 = 0x0020,
  ovrTrackedDevice_Object2 = 0x0040,
  ovrTrackedDevice_Object3 = 0x0080,
};

enum ovrBoundaryType : int32_t {
  ovrBoundary_Outer = 0x0001,
  ovrBoundary_PlayArea = 0x0100,
};

enum ovrInitFlags : uint32_t {
  ovrInit_Debug = 0x00000001,
  ovrInit_RequestVersion = 0x00000004,
  ovrInit_Invisible = 0x00000010,
};

using ovrLogCallback = void (*)(uintptr_t userData, int level, const char* message);

struct ovrInitParams {
  uint32_t Flags;
  uint32_t RequestedMinorVersion;
  ovrLogCallback LogCallback;
  uintptr_t UserData;
  uint32_t ConnectionTimeoutMS;
};

// What the runtime says about the session besides tracking.
struct ovrSessionStatus {
  ovrBool IsVisible;    // the session is shown (an invisible client never is)
  ovrBool HmdPresent;   // a headset is there and the runtime answers
  ovrBool DisplayLost;  // the runtime or its headset went away: the session is over
  ovrBool ShouldQuit;   // the runtime asks its clients to leave
};

// Name of the runtime's integer property holding the performance HUD mode.
#define OVR_PERF_HUD_MODE "PerfHudMode"
