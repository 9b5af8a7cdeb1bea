#include "export/csv_export.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "export/block_pipeline.h"
#include "export/number_text.h"
#include "export/output_file.h"
#include "export/text_block.h"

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

// About 0.4 MB of text for samples with four sensors: large writes, and a
// Cancel is seen within a few milliseconds.
constexpr std::size_t kSamplesPerBlock = 1024;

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

Result<> BeginCsvExport(CsvExport& csv, const std::string& path, ExportControl* control) {
  if (Result<> opened = OpenOutputFile(csv.File, path); !opened.Ok) return opened;
  const Result<Exported> header =
      WriteBlocks(csv.File, 1, 1, control, [](std::size_t, TextBlock& block) {
        AppendText(block, kHeader);
        AppendText(block, kLineEnd);
      });
  if (!header.Ok) return FailureOf(header);
  return Done{};
}

Result<> AppendCsvSamples(CsvExport& csv, std::span<const TrackingSample> samples,
                          ExportControl* control) {
  const std::size_t runs = (samples.size() + kSamplesPerBlock - 1) / kSamplesPerBlock;
  const Result<Exported> written =
      WriteBlocks(csv.File, runs, 1, control, [samples](std::size_t index, TextBlock& block) {
        const std::size_t first = index * kSamplesPerBlock;
        const std::size_t count = std::min(kSamplesPerBlock, samples.size() - first);
        char* end = ReserveBytes(block, count * kLineCapacity);
        for (const TrackingSample& sample : samples.subspan(first, count)) {
          end = FormatLine(sample, end);
        }
        CommitBytes(block, end);
        block.Progress = count;
      });
  if (!written.Ok) return FailureOf(written);
  csv.Samples += samples.size();
  return Done{};
}

Result<Exported> FinishCsvExport(CsvExport& csv) {
  if (Result<> finished = FinishOutputFile(csv.File); !finished.Ok) return FailureOf(finished);
  return Exported{csv.Samples};
}

Result<Exported> ExportCsv(std::span<const TrackingSample> recording, const std::string& path,
                           ExportControl* control) {
  CsvExport csv;
  Result<> done = BeginCsvExport(csv, path, control);
  if (done.Ok) done = AppendCsvSamples(csv, recording, control);
  if (!done.Ok) return FailureOf(done);
  return FinishCsvExport(csv);
}

Result<Exported> ExportCsv(const Recorder& recorder, const std::string& path,
                           ExportControl* control) {
  return ExportCsv(std::span(recorder.Samples.data(), recorder.Samples.size()), path, control);
}

}  // namespace telvane
