#include "app/jobs/open_take_request.h"

#include <filesystem>
#include <utility>

#include "takes/take_database.h"
#include "takes/take_loading.h"

namespace telvane {

std::string FileNameOf(const std::string& name) {
  std::string file;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    file += byte < 0x20 || byte == 0x7f || c == '/' || c == '\\' ? '_' : c;
  }
  if (file.empty() || file == "." || file == "..") return "recording";
  return file;
}

Result<> OpenTakeForPlayback(const std::string& path, Recorder& recorder, float& playbackTime,
                             PlaybackWindowState& window, OpenedTake* opened) {
  TakeInfo info;
  std::vector<SampleTiming> timing;
  DeviceTrack devices;
  const Result<TakeRead> read = LoadTakeInto(path, recorder, info, &timing, &devices);
  if (!read.Ok) {
    window.OpenLine = read.Error;
    return FailureOf(read);
  }
  playbackTime = 0.0f;
  window.RecordingHeadset = info.HmdDesc;
  window.HasTiming = !timing.empty();
  window.Timing = CountTimings(timing);
  window.RecordingRate = info.CaptureRate;
  window.Markers = std::move(info.Markers);
  window.OpenLine = "Opened " + Printable(path);
  if (!read.Value.Warning.empty()) window.OpenLine += ": " + read.Value.Warning;
  window.RecordingName =
      info.Name.empty() ? std::filesystem::path(path).stem().string() : FileNameOf(info.Name);
  window.TakeLine.clear();
  window.ExportLine.clear();
  if (opened != nullptr) {
    opened->Timing = std::move(timing);
    opened->Devices = std::move(devices);
  }
  return Done{};
}

Result<> AdoptRecordedTake(const std::string& path, Recorder& recorder, PlaybackWindowState& window,
                           OpenedTake* opened) {
  TakeInfo info;
  std::vector<SampleTiming> timing;
  DeviceTrack devices;
  const RecorderMode mode = recorder.Mode;
  const Result<TakeRead> read = LoadTakeInto(path, recorder, info, &timing, &devices);
  if (!read.Ok) {
    window.OpenLine = read.Error;
    return FailureOf(read);
  }
  recorder.Mode = mode;
  window.RecordingHeadset = info.HmdDesc;
  window.HasTiming = !timing.empty();
  window.Timing = CountTimings(timing);
  window.RecordingRate = info.CaptureRate;
  if (!read.Value.Warning.empty()) window.OpenLine = Printable(path) + ": " + read.Value.Warning;
  if (opened != nullptr) {
    opened->Timing = std::move(timing);
    opened->Devices = std::move(devices);
  }
  return Done{};
}

bool ServeOpenRequest(Recorder& recorder, float& playbackTime, PlaybackWindowState& window,
                      OpenedTake* opened) {
  if (window.Request.Kind != FileRequestKind::OpenTake || window.Request.Path.empty()) return false;
  const FileRequest request = std::exchange(window.Request, FileRequest{});
  // A recording in progress is never replaced.
  if (recorder.Mode == RecorderMode::Recording) return false;
  return OpenTakeForPlayback(request.Path, recorder, playbackTime, window, opened).Ok;
}

}  // namespace telvane
