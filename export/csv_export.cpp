#include "export/csv_export.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "export/number_text.h"
#include "export/unbuffered_file.h"

namespace telvane {

namespace {

// Always names four sensors, whatever the recording holds. Within a sensor
// group every name but the first follows its comma after one blank.
constexpr std::string_view kHeader =
    "Time,RemoteButtons,TouchButtons,TouchTouches,LeftIndexTrigger,RightIndexTrigger,"
    "LeftHandTrigger,RightHandTrigger,LeftTouchPosX,LeftTouchPosY,LeftTouchPosZ,"
    "LeftTouchOrientationW,LeftTouchOrientationX,LeftTouchOrientationY,LeftTouchOrientationZ,"
    "RightTouchPosX,RightTouchPosY,RightTouchPosZ,RightTouchOrientationW,RightTouchOrientationX,"
    "RightTouchOrientationY,RightTouchOrientationZ,HeadPosX,HeadPosY,HeadPosZ,HeadOrientationW,"
    "HeadOrientationX,HeadOrientationY,HeadOrientationZ,"
    "Sensor0PosX, Sensor0PosY, Sensor0PosZ, Sensor0OrientationW, Sensor0OrientationX, "
    "Sensor0OrientationY, Sensor0OrientationZ,"
    "Sensor1PosX, Sensor1PosY, Sensor1PosZ, Sensor1OrientationW, Sensor1OrientationX, "
    "Sensor1OrientationY, Sensor1OrientationZ,"
    "Sensor2PosX, Sensor2PosY, Sensor2PosZ, Sensor2OrientationW, Sensor2OrientationX, "
    "Sensor2OrientationY, Sensor2OrientationZ,"
    "Sensor3PosX, Sensor3PosY, Sensor3PosZ, Sensor3OrientationW, Sensor3OrientationX, "
    "Sensor3OrientationY, Sensor3OrientationZ";
static_assert(kHeader.size() == 962);

// Line ends are CR LF on every platform.
constexpr std::string_view kLineEnd = "\r\n";

constexpr std::size_t kValuesBeforeSensors = 29;
constexpr std::size_t kValuesPerSensor = 7;
constexpr std::size_t kMostValues = kValuesBeforeSensors + kValuesPerSensor * kMaxStoredTrackers;
// Every value with its comma fits in kNumberTextCapacity + 1 characters, so
// a line never reaches the end of the buffer.
constexpr std::size_t kLineCapacity = kMostValues * (kNumberTextCapacity + 1) + kLineEnd.size();
static_assert(kHeader.size() + kLineEnd.size() <= kLineCapacity);

// Each value is given kNumberTextCapacity characters, always enough.
struct LineBuilder {
  char* Next;

  void Float(float value) {
    Next = WriteGeneral6(Next, Next + kNumberTextCapacity, value);
    *Next++ = ',';
  }
  void Unsigned(uint32_t value) {
    Next = WriteUnsigned(Next, Next + kNumberTextCapacity, value);
    *Next++ = ',';
  }
  // Position x, y, z, then the orientation w first.
  void Pose(const ovrPosef& pose) {
    Float(pose.Position.x);
    Float(pose.Position.y);
    Float(pose.Position.z);
    Float(pose.Orientation.w);
    Float(pose.Orientation.x);
    Float(pose.Orientation.y);
    Float(pose.Orientation.z);
  }
};

// Formats one sample's line, line end included, and returns its end.
char* FormatLine(const TrackingSample& sample, char* first) {
  LineBuilder line{first};
  line.Float(sample.Time);
  line.Unsigned(sample.RemoteButtons);
  line.Unsigned(sample.TouchButtons);
  line.Unsigned(sample.TouchTouches);
  line.Float(sample.IndexTrigger[0]);
  line.Float(sample.IndexTrigger[1]);
  line.Float(sample.HandTrigger[0]);
  line.Float(sample.HandTrigger[1]);
  line.Pose(sample.TrackingState.HandPoses[0].ThePose);
  line.Pose(sample.TrackingState.HandPoses[1].ThePose);
  line.Pose(sample.TrackingState.HeadPose.ThePose);
  // The capture keeps TrackerCount within the arrays; the bound is repeated
  // here so that a damaged sample can never make the writer read past them.
  const uint32_t sensors = std::min(sample.TrackerCount, kMaxStoredTrackers);
  for (uint32_t s = 0; s < sensors; ++s) {
    line.Pose(sample.TrackerPoses[s].Pose);
  }
  return std::copy(kLineEnd.begin(), kLineEnd.end(), line.Next);
}

}  // namespace

ExportResult ExportCsv(const Recorder& recorder, const std::string& path) {
  std::string reason;
  UnbufferedFile file;
  if (!OpenForWriting(file, path, reason)) {
    return {false, reason};
  }

  // Every line goes to the file in one write before the next is formatted,
  // so everything before a failure has reached the file.
  char line[kLineCapacity];
  char* end = std::copy(kHeader.begin(), kHeader.end(), line);
  end = std::copy(kLineEnd.begin(), kLineEnd.end(), end);
  if (!WriteAll(file, line, static_cast<std::size_t>(end - line), reason)) {
    return {false, reason};
  }
  for (const TrackingSample& sample : recorder.Samples) {
    end = FormatLine(sample, line);
    if (!WriteAll(file, line, static_cast<std::size_t>(end - line), reason)) {
      return {false, reason};
    }
  }

  if (!Close(file, reason)) {
    return {false, reason};
  }
  return {};
}

}  // namespace telvane
