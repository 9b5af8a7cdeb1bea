/*
 * Puts a take into the recorder for playback, either by reading a file or by adopting one a
 * TakeReadingJob has already read, and copies its headset, timing counts and rate into the
 * Playback window state. ServeOpenRequest consumes the window's open request and hands it to
 * OpenTakeForPlayback, which also sets markers, lines and the name exports propose.
 */
#include "app/jobs/open_take_request.h"

#include <filesystem>
#include <utility>

#include "takes/take_database.h"
#include "takes/take_loading.h"

namespace telvane {

// Works byte by byte: control bytes and both slashes become '_' while bytes above 0x7f pass, so
// UTF-8 letters survive. For example, "a/b\tc" gives "a_b_c".
std::string FileNameOf(const std::string& name) {
  std::string file;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    file += byte < 0x20 || byte == 0x7f || c == '/' || c == '\\' ? '_' : c;
  }
  // A name that ends up empty or names a dot folder falls back to "recording".
  if (file.empty() || file == "." || file == "..") return "recording";
  return file;
}

Result<> OpenTakeForPlayback(const std::string& path, Recorder& recorder, float& playbackTime,
                             PlaybackWindowState& window, TakeExtras* opened) {
  TakeInfo info;
  std::vector<SampleTiming> timing;
  DeviceTrack devices;
  const Result<TakeRead> read = LoadTakeInto(path, recorder, info, &timing, &devices);
  // On a failed load, OpenLine is the only window field set; playbackTime and the rest stay as
  // they were.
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
  window.RecordingPath = path;
  window.TakeLine.clear();
  window.ExportLine.clear();
  if (opened != nullptr) {
    opened->Timing = std::move(timing);
    opened->Devices = std::move(devices);
  }
  return Done{};
}

Result<> AdoptRecordedTake(TakeReadingJob& job, Recorder& recorder, PlaybackWindowState& window,
                           TakeExtras* opened) {
  if (!job.Outcome.Ok) {
    window.OpenLine = job.Outcome.Error;
    return FailureOf(job.Outcome);
  }
  // The recorder takes the read samples and Cursor restarts at 0, while markers, mode and the
  // window's lines stay.
  recorder.Samples = std::move(job.Read.Samples);
  recorder.Cursor = 0;
  window.RecordingHeadset = job.Info.HmdDesc;
  window.HasTiming = !job.Timing.empty();
  window.Timing = CountTimings(job.Timing);
  window.RecordingRate = job.Info.CaptureRate;
  if (!job.Outcome.Value.Warning.empty()) {
    window.OpenLine = Printable(job.Path) + ": " + job.Outcome.Value.Warning;
  }
  if (opened != nullptr) {
    opened->Timing = std::move(job.Timing);
    opened->Devices = std::move(job.Devices);
  }
  return Done{};
}

bool ServeOpenRequest(Recorder& recorder, float& playbackTime, PlaybackWindowState& window,
                      TakeExtras* opened) {
  // A request without a path is left for the save dialog; other kinds are left for the export
  // code.
  if (window.Request.Kind != FileRequestKind::OpenTake || window.Request.Path.empty()) return false;
  const FileRequest request = std::exchange(window.Request, FileRequest{});
  // A recording in progress is never replaced.
  if (recorder.Mode == RecorderMode::Recording) return false;
  return OpenTakeForPlayback(request.Path, recorder, playbackTime, window, opened).Ok;
}

}  // namespace telvane
