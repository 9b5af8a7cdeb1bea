// Speed of the MCAP export of a full recording with the whole body (216,000
// samples at 90 Hz, head, hands and four sensors tracked, five body trackers,
// both hands' 26 joints and the gaze: 65 channels, 14 million messages),
// against writing the same bytes in 1 MiB writes through the exports' own
// output file, in interleaved rounds (TELVANE_BENCH_ROUNDS, default 5).
// Prints min and median of each and the sizes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/export_bench_rounds.h"
#include "bench/moving_take.h"
#include "export/mcap_export.h"
#include "export/output_file.h"
#include "runtime/virtual/body_model.h"

namespace telvane {

namespace {

namespace fs = std::filesystem;

// Built once on first call: a copy of the moving take in which the head, both hands and each of a
// sample's TrackerCount trackers are flagged as tracked, and every tracker also as connected.
const std::vector<TrackingSample>& Recording() {
  static const std::vector<TrackingSample> take = [] {
    std::vector<TrackingSample> samples = MovingTake();
    for (TrackingSample& s : samples) {
      s.TrackingState.StatusFlags = ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
      s.TrackingState.HandStatusFlags[0] = s.TrackingState.HandStatusFlags[1] =
          ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
      for (uint32_t i = 0; i < s.TrackerCount; ++i) {
        s.TrackerPoses[i].TrackerFlags = ovrTracker_Connected | ovrTracker_PoseTracked;
      }
    }
    return samples;
  }();
  return take;
}

// Five body trackers, both hands' joints and the gaze for every sample.
const DeviceTrack& Devices() {
  // Built once, one device frame per sample of Recording(), so the device track has exactly as
  // many frames as the recording has samples.
  static const DeviceTrack track = [] {
    DeviceTrack devices;
    const PlayRegion region;
    std::vector<VirtualTracker> trackers(5);
    const char* names[5] = {"Waist", "Left foot", "Right foot", "Left elbow", "Right elbow"};
    for (int i = 0; i < 5; ++i) {
      trackers[i].Name = names[i];
      // Spreads the five trackers sideways and down: i = 0 gives (-0.2, -0.5, 0), i = 3 gives
      // (0.1, -0.5, 0), i = 4 gives (0.2, -0.75, 0).
      trackers[i].Offset = {0.1f * static_cast<float>(i - 2), -0.5f - 0.25f * (i % 3), 0.0f};
    }
    for (std::size_t k = 0; k < Recording().size(); ++k) {
      // Sample index to seconds at 90 Hz: k = 900 gives t = 10 s.
      const double t = static_cast<double>(k) / 90.0;
      DeviceReadings readings{};
      readings.Count = 5;
      for (int i = 0; i < 5; ++i) {
        std::snprintf(readings.Devices[i].Name, sizeof readings.Devices[i].Name, "%s", names[i]);
        readings.Devices[i].Location = TrackerLocationAt(region, trackers[i], t, true);
      }
      readings.HasHands = true;
      for (int hand = 0; hand < 2; ++hand) {
        readings.Hands[hand].Active = true;
        double curls[5];
        FingerCurlsAt(hand, t, true, curls);
        ovrPoseStatef pose{};
        // The joints are placed from the recording's own hand pose of the same sample, so joints
        // and hands move together.
        pose.ThePose = Recording()[k].TrackingState.HandPoses[hand].ThePose;
        HandJointsAt(pose, curls, readings.Hands[hand].Joints);
      }
      readings.HasGaze = true;
      // The gaze takes the head pose of the same sample.
      readings.Gaze = {kDeviceLocated, Recording()[k].TrackingState.HeadPose.ThePose, {}, {}, 0.0f};
      AppendDeviceFrame(devices, readings);
    }
    return devices;
  }();
  return track;
}

const std::vector<TakeMarker>& Markers() {
  // At 90 Hz the 216,000 samples span 2400 s, so 1200 falls halfway, as the name "middle" says.
  static const std::vector<TakeMarker> markers = {{10.0, "start"}, {1200.0, "middle"}};
  return markers;
}

// The export's bytes, written once to learn them.
const std::vector<char>& ExportBytes() {
  // Exports once into the scratch folder, reads the file back whole and deletes it. A failed
  // export exits the program, so no round is ever compared with an empty buffer.
  static const std::vector<char> bytes = [] {
    const std::string path = (bench::ScratchFolder() / "size.mcap").string();
    const Result<Exported> result = ExportMcap(Recording(), Devices(), Markers(), path);
    if (!result.Ok) {
      std::fprintf(stderr, "the export failed: %s\n", result.Error.c_str());
      std::exit(1);
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<char> data{std::istreambuf_iterator<char>(in), {}};
    fs::remove(path);
    return data;
  }();
  return bytes;
}

Result<> WriteInMebibytes(const std::string& path) {
  const std::vector<char>& bytes = ExportBytes();
  OutputFile file;
  if (Result<> opened = OpenOutputFile(file, path); !opened.Ok) return opened;
  // Writes in 1,048,576-byte pieces, with the last piece holding the rest: a 2.5 MiB export goes
  // out as 1 MiB, 1 MiB and 0.5 MiB.
  for (std::size_t at = 0; at < bytes.size(); at += 1 << 20) {
    const std::size_t n = std::min<std::size_t>(1 << 20, bytes.size() - at);
    if (Result<> written = WriteOutput(file, bytes.data() + at, n); !written.Ok) return written;
  }
  return FinishOutputFile(file);
}

}  // namespace

}  // namespace telvane

int main(int argc, char** argv) {
  using namespace telvane;
  // Calling this first builds the recording, the devices and the byte copy before any round runs,
  // so no round pays for that one-time work.
  const std::size_t size = ExportBytes().size();
  std::printf("MCAP export: %zu samples, %zu bytes\n", Recording().size(), size);
  // Both entries take only the output path: the first runs the real export, and the second writes
  // the saved bytes of that same export.
  bench::RegisterRounds({{"MCAP export",
                          [](const std::string& path) -> Result<> {
                            const Result<Exported> result =
                                ExportMcap(Recording(), Devices(), Markers(), path);
                            if (!result.Ok) return FailureOf(result);
                            return Done{};
                          }},
                         {"same bytes in 1 MiB writes", WriteInMebibytes}},
                        size);
  return bench::RunRounds(argc, argv, "MCAP export");
}
