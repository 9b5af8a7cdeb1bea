// The layer tests' take maker and checker.
//   layer_take_tool make TAKE
//     writes a take made without a headset: 4 s at 90 Hz of a head walking
//     along x at 0.3 m/s while nodding and turning, both controllers with
//     their buttons, triggers and sticks, both hands' joints, and losses: the
//     head's position untracked from 1.0 s to 1.2 s, the left controller's
//     from 0.5 s to 0.8 s, the right controller gone from 1.5 s to 1.7 s and
//     the left hand's joints from 2.0 s to 2.2 s. The left menu button is
//     held from 1.0 s to 2.5 s.
//   layer_take_tool check-app TAKE GOT
//     GOT was recorded by an application the layer replayed TAKE into: each
//     sample's take time is read from its head's x, and must advance with
//     the application's clock; head, controllers, joints and losses must be
//     TAKE's at that time (1e-4 m), and inputs those of the sample there or
//     of one beside it (the application reads inputs when it wakes, poses
//     for its grid point, whose runtime time it estimates: all inputs may
//     be a few samples ahead; a sample it filled in after waking late has
//     the inputs of the wake-up, and a gap is a copy: neither is compared).
//   layer_take_tool check-recorded TAKE GOT
//     GOT was recorded by the layer while it replayed TAKE: every sample
//     must be TAKE at GOT's sample time, inputs included.
//   layer_take_tool first-time TAKE
//     prints the runtime time (nanoseconds) of TAKE's first sample.
// Prints one line of counts; exits 1 with the first problems otherwise.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "capture/device_track.h"
#include "records/hand_joints.h"
#include "takes/take_file.h"

using namespace telvane;

namespace {

constexpr double kRate = 90.0;
constexpr int kSamples = 361;
constexpr double kSpeed = 0.3, kStartX = -0.5;
constexpr double kPi = 3.14159265358979323846;

bool Within(double t, double from, double to) { return t >= from - 1e-9 && t < to - 1e-9; }

ovrQuatf YawPitch(double yaw, double pitch) {
  const double cy = std::cos(yaw / 2), sy = std::sin(yaw / 2), cp = std::cos(pitch / 2),
               sp = std::sin(pitch / 2);
  // yaw about y, then pitch about x
  return ovrQuatf{float(cy * sp), float(sy * cp), float(-sy * sp), float(cy * cp)};
}

ovrVector3f Plus(const ovrVector3f& a, double x, double y, double z) {
  return {float(a.x + x), float(a.y + y), float(a.z + z)};
}

int MakeTake(const std::string& path) {
  std::vector<TrackingSample> samples(kSamples);
  std::vector<SampleTiming> timing(kSamples);
  DeviceTrack devices;
  const uint32_t leftBits[] = {ovrButton_X, ovrButton_Y, ovrButton_LThumb, ovrButton_X};
  const uint32_t rightBits[] = {ovrButton_A, ovrButton_B, ovrButton_RThumb, ovrButton_Home};
  const uint32_t leftTouches[] = {ovrTouch_X, ovrTouch_Y, ovrTouch_LThumb, ovrTouch_LThumbRest,
                                  ovrTouch_LIndexTrigger};
  const uint32_t rightTouches[] = {ovrTouch_A, ovrTouch_B, ovrTouch_RThumb, ovrTouch_RThumbRest,
                                   ovrTouch_RIndexTrigger};
  for (int i = 0; i < kSamples; ++i) {
    const double t = i / kRate;
    TrackingSample& s = samples[std::size_t(i)];
    s.Time = float(t);
    timing[std::size_t(i)].RuntimeTime = 1000.0 + t;
    ovrTrackingState& ts = s.TrackingState;
    ts.HeadPose.ThePose.Position = {float(kStartX + kSpeed * t),
                                    float(1.6 + 0.05 * std::sin(2 * kPi * 0.7 * t)),
                                    float(0.2 * std::cos(2 * kPi * 0.5 * t))};
    ts.HeadPose.ThePose.Orientation =
        YawPitch(0.6 * std::sin(2 * kPi * 0.3 * t), 0.2 * std::sin(2 * kPi * 0.4 * t));
    ts.HeadPose.TimeInSeconds = 1000.0 + t;
    ts.StatusFlags = Within(t, 1.0, 1.2) ? ovrStatus_OrientationTracked
                                         : ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
    const bool rightGone = Within(t, 1.5, 1.7);
    DeviceReadings readings;
    std::memset(&readings, 0, sizeof readings);
    readings.HasHands = true;
    const int block = i / 9;
    for (int h = 0; h < 2; ++h) {
      if (h == 1 && rightGone) continue;  // no pose, no status, no inputs
      const double side = h == 0 ? -1.0 : 1.0;
      ovrPoseStatef& hand = ts.HandPoses[h];
      hand.ThePose.Position =
          Plus(ts.HeadPose.ThePose.Position, side * 0.2, -0.4 + 0.05 * std::sin(3 * t + h), -0.3);
      hand.ThePose.Orientation = YawPitch(side * 0.3 + 0.4 * std::sin(2 * t), 0.5 * std::cos(t));
      hand.TimeInSeconds = 1000.0 + t;
      ts.HandStatusFlags[h] = h == 0 && Within(t, 0.5, 0.8)
                                  ? ovrStatus_OrientationTracked
                                  : ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
      s.TouchButtons |= (h == 0 ? leftBits : rightBits)[(block + h) % 4];
      if (h == 0 && Within(t, 1.0, 2.5)) s.TouchButtons |= ovrButton_Enter;
      s.TouchTouches |= (h == 0 ? leftTouches : rightTouches)[(block + 2 * h) % 5];
      s.IndexTrigger[h] = float(0.5 + 0.5 * std::sin(2 * t + h));
      s.HandTrigger[h] = float(0.5 + 0.5 * std::cos(3 * t + h));
      s.Thumbstick[h] = {float(0.8 * std::sin(t + h)), float(0.8 * std::cos(t + h))};
      s.IndexTriggerNoDeadzone[h] = s.IndexTriggerRaw[h] = s.IndexTrigger[h];
      s.HandTriggerNoDeadzone[h] = s.HandTriggerRaw[h] = s.HandTrigger[h];
      s.ThumbstickNoDeadzone[h] = s.ThumbstickRaw[h] = s.Thumbstick[h];
      if (h == 0 && Within(t, 2.0, 2.2)) continue;  // the joints are lost
      HandReading& joints = readings.Hands[h];
      joints.Active = true;
      for (int j = 0; j < kHandJointCount; ++j) {
        DeviceLocation& l = joints.Joints[j];
        l.Flags = kDeviceLocated;
        l.Pose.Orientation = YawPitch(side * 0.3 + 0.02 * j * std::sin(4 * t), 0.03 * j);
        l.Pose.Position = Plus(hand.ThePose.Position, side * 0.01 * (j % 5),
                               0.02 * std::sin(5 * t + j), -0.008 * j);
        l.Radius = float(0.006 + 0.0004 * j);
      }
    }
    AppendDeviceFrame(devices, readings);
  }
  TakeInfo info;
  info.ProgramVersion = "layer test";
  info.RuntimeLink = "Virtual headset";
  info.RuntimeVersion = "made by the layer test";
  info.CaptureRate = kRate;
  info.ClockOrigin = 1000.0;
  const Result<> written = WriteTake(path, info, samples, timing, devices);
  if (!written.Ok) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), written.Error.c_str());
    return 1;
  }
  return 0;
}

struct Expected {
  std::size_t Index = 0;
  float Fraction = 0.0f;
};

struct Checker {
  Take A, B;
  std::vector<std::string> Problems;
  int HeadLosses = 0, LeftLosses = 0, RightGone = 0, JointLosses = 0;

  void Problem(std::size_t k, const std::string& what) {
    if (Problems.size() < 12)
      Problems.push_back("sample " + std::to_string(k) + " (" + std::to_string(B.Samples[k].Time) +
                         " s): " + what);
  }

  Expected At(double t) const {
    const std::size_t n = A.Samples.size();
    if (t <= 0.0) return {};
    std::size_t i = std::min(n - 1, std::size_t(std::floor(t * kRate + 1e-9)));
    while (i > 0 && double(A.Samples[i].Time) > t) --i;
    if (i + 1 >= n) return {n - 1, 0.0f};
    const double a = A.Samples[i].Time, b = A.Samples[i + 1].Time;
    return {i, float((t - a) / (b - a))};
  }

  static bool Valid(const ovrPosef& p) {
    const ovrQuatf& q = p.Orientation;
    return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 0.5f;
  }

  // A pose between two of A's, as a replay that interpolates only between
  // two valid poses must give it.
  static ovrPosef Between(const ovrPosef& a, const ovrPosef& b, float f) {
    if (f <= 0.0f || !Valid(b)) return a;
    ovrPosef out;
    out.Position = {a.Position.x + (b.Position.x - a.Position.x) * f,
                    a.Position.y + (b.Position.y - a.Position.y) * f,
                    a.Position.z + (b.Position.z - a.Position.z) * f};
    const ovrQuatf& p = a.Orientation;
    ovrQuatf q = b.Orientation;
    if (p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
    ovrQuatf r{p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.z + (q.z - p.z) * f,
               p.w + (q.w - p.w) * f};
    const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    out.Orientation = {r.x / length, r.y / length, r.z / length, r.w / length};
    return out;
  }

  void ComparePose(std::size_t k, const char* what, const ovrPosef& want, const ovrPosef& got) {
    const double d = std::hypot(want.Position.x - got.Position.x, want.Position.y - got.Position.y,
                                want.Position.z - got.Position.z);
    const ovrQuatf& p = want.Orientation;
    const ovrQuatf& q = got.Orientation;
    const double dot = std::fabs(p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w);
    if (d > 1e-4 || dot < 1.0 - 1e-6)
      Problem(k, std::string(what) + " off by " + std::to_string(d) + " m (rotation dot " +
                     std::to_string(dot) + ")");
  }

  void ComparePoses(std::size_t k, const Expected& e) {
    const TrackingSample& a = A.Samples[e.Index];
    const TrackingSample& a2 = A.Samples[std::min(e.Index + 1, A.Samples.size() - 1)];
    const TrackingSample& b = B.Samples[k];
    const ovrTrackingState& ta = a.TrackingState;
    const ovrTrackingState& tb = b.TrackingState;
    ComparePose(k, "head",
                Between(ta.HeadPose.ThePose, a2.TrackingState.HeadPose.ThePose, e.Fraction),
                tb.HeadPose.ThePose);
    if (tb.StatusFlags != ta.StatusFlags)
      Problem(k, "head status " + std::to_string(tb.StatusFlags) + ", take " +
                     std::to_string(ta.StatusFlags));
    if (!(ta.StatusFlags & ovrStatus_PositionTracked)) ++HeadLosses;
    for (int h = 0; h < 2; ++h) {
      const char* name = h == 0 ? "left controller" : "right controller";
      if (tb.HandStatusFlags[h] != ta.HandStatusFlags[h])
        Problem(k, std::string(name) + " status " + std::to_string(tb.HandStatusFlags[h]) +
                       ", take " + std::to_string(ta.HandStatusFlags[h]));
      if (!Valid(ta.HandPoses[h].ThePose)) {
        ++RightGone;
        if (Valid(tb.HandPoses[h].ThePose)) Problem(k, std::string(name) + " is there");
        continue;
      }
      if (h == 0 && !(ta.HandStatusFlags[h] & ovrStatus_PositionTracked)) ++LeftLosses;
      ComparePose(
          k, name,
          Between(ta.HandPoses[h].ThePose, a2.TrackingState.HandPoses[h].ThePose, e.Fraction),
          tb.HandPoses[h].ThePose);
    }
    CompareJoints(k, e);
  }

  const DeviceState* Joint(const Take& take, std::size_t frame, int hand, int joint) {
    for (const DeviceState& s : FrameStates(take.Devices, frame)) {
      const DeviceEntry& d = take.Devices.Devices[s.Device];
      if (d.Kind == DeviceKind::HandJoint && d.Hand == hand && d.Joint == joint) return &s;
    }
    return nullptr;
  }

  void CompareJoints(std::size_t k, const Expected& e) {
    for (int h = 0; h < 2; ++h) {
      const bool want = Joint(A, e.Index, h, 0) != nullptr;
      const bool got = Joint(B, k, h, 0) != nullptr;
      if (want != got) {
        Problem(k, std::string(h == 0 ? "left" : "right") + " hand joints " +
                       (got ? "tracked" : "not tracked") + ", take " +
                       (want ? "tracked" : "not tracked"));
        continue;
      }
      if (!want) {
        if (h == 0) ++JointLosses;
        continue;
      }
      for (int j = 0; j < kHandJointCount; ++j) {
        const DeviceState* a = Joint(A, e.Index, h, j);
        const DeviceState* a2 = Joint(A, std::min(e.Index + 1, A.Samples.size() - 1), h, j);
        const DeviceState* b = Joint(B, k, h, j);
        if (a == nullptr || b == nullptr) {
          Problem(k, "joint " + std::string(kHandJointNames[j]) + " missing");
          continue;
        }
        const ovrPosef want = a2 != nullptr
                                  ? Between(a->Location.Pose, a2->Location.Pose, e.Fraction)
                                  : a->Location.Pose;
        ComparePose(k, kHandJointNames[j], want, b->Location.Pose);
      }
    }
  }

  static bool SameInputs(const TrackingSample& a, const TrackingSample& b) {
    if (a.TouchButtons != b.TouchButtons || a.TouchTouches != b.TouchTouches) return false;
    for (int h = 0; h < 2; ++h) {
      if (std::fabs(a.IndexTrigger[h] - b.IndexTrigger[h]) > 1e-6f ||
          std::fabs(a.HandTrigger[h] - b.HandTrigger[h]) > 1e-6f ||
          std::fabs(a.Thumbstick[h].x - b.Thumbstick[h].x) > 1e-6f ||
          std::fabs(a.Thumbstick[h].y - b.Thumbstick[h].y) > 1e-6f)
        return false;
    }
    return true;
  }

  bool InputsMatch(std::size_t k, const Expected& e, int shift, int spread) const {
    for (int d = shift - spread; d <= shift + spread; ++d) {
      const long i = long(e.Index) + d;
      if (i >= 0 && i < long(A.Samples.size()) &&
          SameInputs(A.Samples[std::size_t(i)], B.Samples[k]))
        return true;
    }
    return false;
  }

  void CompareInputs(std::size_t k, const Expected& e, int spread, int shift = 0) {
    if (InputsMatch(k, e, shift, spread)) return;
    Problem(k, "inputs are not the take's (buttons " + std::to_string(B.Samples[k].TouchButtons) +
                   ", take " + std::to_string(A.Samples[e.Index].TouchButtons) + ")");
  }

  int Finish(const char* what) {
    for (const std::string& p : Problems) std::fprintf(stderr, "%s\n", p.c_str());
    if (!Problems.empty()) return 1;
    std::printf(
        "%s: %zu samples match; lost: head %d, left controller %d, right controller %d, "
        "left joints %d\n",
        what, B.Samples.size(), HeadLosses, LeftLosses, RightGone, JointLosses);
    return 0;
  }
};

bool Read(const char* path, Take& take) {
  const Result<TakeRead> read = ReadTake(path, take);
  if (!read.Ok) std::fprintf(stderr, "cannot read %s: %s\n", path, read.Error.c_str());
  return read.Ok;
}

int CheckApp(const char* want, const char* got) {
  Checker c;
  if (!Read(want, c.A) || !Read(got, c.B)) return 1;
  if (c.B.Samples.size() < 20 || c.B.Timing.size() != c.B.Samples.size()) {
    std::fprintf(stderr, "%s holds %zu samples with %zu timings\n", got, c.B.Samples.size(),
                 c.B.Timing.size());
    return 1;
  }
  const double end = c.A.Samples.back().Time;
  double firstTake = 0.0, firstRuntime = 0.0;
  bool started = false;
  // The application reads its inputs when it wakes, its poses for its grid
  // point's runtime time, which it estimates from the runtime's clock: under
  // load that estimate, and so every input, may be a few samples ahead of the
  // poses. The shift is found once for the whole take.
  auto takeTime = [&](std::size_t k) {
    return (c.B.Samples[k].TrackingState.HeadPose.ThePose.Position.x - kStartX) / kSpeed;
  };
  auto compared = [&](std::size_t k) {
    return (c.B.Timing[k].Flags & (kSampleGap | kSampleFilled)) == 0 && takeTime(k) >= 0.0 &&
           takeTime(k) <= end;
  };
  int shift = 0, bestMatches = -1;
  for (int d = -1; d <= 8; ++d) {
    int matches = 0;
    for (std::size_t k = 0; k < c.B.Samples.size(); ++k)
      if (compared(k) && c.InputsMatch(k, c.At(takeTime(k)), d, 1)) ++matches;
    if (matches > bestMatches) bestMatches = matches, shift = d;
  }
  for (std::size_t k = 0; k < c.B.Samples.size(); ++k) {
    if (c.B.Timing[k].Flags & kSampleGap) continue;  // too late to locate: a copy
    const double t = takeTime(k);
    if (!started) started = true, firstTake = t, firstRuntime = c.B.Timing[k].RuntimeTime;
    const double clock = c.B.Timing[k].RuntimeTime - firstRuntime;
    if (t < 0.0 || t > end || std::fabs((t - firstTake) - clock) > 2e-5) {
      c.Problem(k, "take time " + std::to_string(t) + " s does not follow the clock (" +
                       std::to_string(clock) + " s after the first sample)");
      continue;
    }
    const Expected e = c.At(t);
    c.ComparePoses(k, e);
    // A capture that woke late takes the points it missed with the inputs
    // read at the wake-up.
    if (compared(k)) c.CompareInputs(k, e, 1, shift);
  }
  if (c.HeadLosses == 0 || c.LeftLosses == 0 || c.RightGone == 0 || c.JointLosses == 0)
    c.Problems.push_back("the recording did not cover every loss of the take");
  if (shift != 0) std::printf("inputs %d samples ahead of the poses\n", shift);
  return c.Finish("application");
}

int CheckRecorded(const char* want, const char* got) {
  Checker c;
  if (!Read(want, c.A) || !Read(got, c.B)) return 1;
  if (c.B.Samples.size() < 2) {
    std::fprintf(stderr, "%s holds %zu samples\n", got, c.B.Samples.size());
    return 1;
  }
  for (std::size_t k = 0; k < c.B.Samples.size(); ++k) {
    const Expected e = c.At(c.B.Samples[k].Time);
    c.ComparePoses(k, e);
    // A time stored in single precision may fall a hair before a sample.
    c.CompareInputs(k, e, e.Fraction > 0.999f || e.Fraction < 0.001f ? 1 : 0);
  }
  return c.Finish("recorded");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "make" && argc == 3) return MakeTake(argv[2]);
  if (command == "check-app" && argc == 4) return CheckApp(argv[2], argv[3]);
  if (command == "check-recorded" && argc == 4) return CheckRecorded(argv[2], argv[3]);
  if (command == "first-time" && argc == 3) {
    Take take;
    if (!Read(argv[2], take) || take.Samples.empty()) return 1;
    std::printf("%.0f\n", take.Samples[0].TrackingState.HeadPose.TimeInSeconds * 1e9);
    return 0;
  }
  std::fprintf(stderr,
               "usage: layer_take_tool make TAKE | check-app TAKE GOT | check-recorded TAKE GOT | "
               "first-time TAKE\n");
  return 2;
}
