// The "Playback" window: transport buttons, exports and the recording clock.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "capture/capture_rate.h"
#include "capture/recorder.h"
#include "capture/sample_timing.h"
#include "capture/take_marker.h"
#include "quality/take_trim.h"
#include "records/ovr_records.h"

namespace telvane {

// What a request or the in-window path prompt is for: an export, or opening
// a take (OpenTake).
enum class FileRequestKind { None, Csv, Dae, Gltf, Markers, OpenTake, DevicesCsv, Table, Mcap };

// A file the window asks to write (an export) or to read (OpenTake). An
// empty Path asks for it first.
struct FileRequest {
  FileRequestKind Kind = FileRequestKind::None;
  std::string Path;
};

// What the window keeps from frame to frame besides the recorder and clock.
// The window only raises Request and CancelRequested; the shell serves them
// and reports back through ChoosingDestination, Exporting, ExportProgress,
// PromptFor and ExportLine.
struct PlaybackWindowState {
  FileRequest Request;  // Kind None: nothing asked for
  // The save dialog is open: no second export is offered meanwhile.
  bool ChoosingDestination = false;
  // An export is being written: its progress (0 to 1) and a way to cancel it
  // are shown instead of the export buttons.
  bool Exporting = false;
  float ExportProgress = 0.0f;
  bool CancelRequested = false;
  // The outcome of the last export: "Exported <N> samples to <path>" (for
  // glTF followed by " (<K> keys dropped)") or "Export failed: <path>:
  // <reason>"; empty before the first and while the
  // next one is asked for.
  std::string ExportLine;
  // The in-window destination prompt, used where no dialog program is
  // installed: the export it is for (None: no prompt) and the path typed.
  // It proposes a path and takes the keyboard focus when it appears
  // (FocusPrompt); Enter submits it and Escape closes it.
  FileRequestKind PromptFor = FileRequestKind::None;
  std::string PromptPath;
  bool FocusPrompt = false;
  // The name of the recording in memory: its take file's name without the
  // extension; exports propose it as their file name.
  std::string RecordingName = "recording";
  // The take file of the recording in memory (recorded or opened); empty
  // before there is one. A rename of that file renames the recording.
  std::string RecordingPath;
  // The headset the recording was made with: the COLLADA head camera's. Unset:
  // the connected headset's.
  std::optional<ovrHmdDesc> RecordingHeadset;
  // Whether the current take is kept on disk ("Saved as <file>" or why not).
  std::string TakeLine;
  // The result of opening a take: "Opened <file>" or why it could not be.
  std::string OpenLine;
  // Feed the played take into the Monado remote driver the Output window
  // names.
  bool ReplayIntoMonado = false;
  // Whether live output is part of this build: the toggle above is shown
  // only then.
  bool LiveOutputBuilt = true;
  // The recording's tracking figures as lines of text, made when they change
  // (computed off the frame loop); StatisticsPending while there are none yet.
  std::vector<std::string> StatisticsLines;
  bool StatisticsPending = false;
  // "Set In" and "Set Out" (keys I and O): the stretch every export covers,
  // on the recording clock; unset ends are the recording's.
  std::optional<float> In;
  std::optional<float> Out;
  // The rate the next recording is taken at (kEveryFrame: one sample per
  // drawn frame); chosen while not recording.
  double CaptureRate = kFallbackCaptureRate;
  // How the recording's samples were taken, when known.
  bool HasTiming = false;
  TimingCounts Timing;
  // The rate the recording was captured at; unset: one sample per drawn
  // frame, or not known.
  std::optional<double> RecordingRate;
  // The recording's markers ("Marker" and the M key while recording); they
  // are renamed in the window while the recording is being made.
  std::vector<TakeMarker> Markers;
};

// The stretch the exports cover when In or Out is set.
std::optional<TimeRange> ExportRange(const Recorder& recorder, const PlaybackWindowState& state);

// Marks In or Out at the playback time (keys I and O and the buttons); an
// end set past the other one moves the other one with it.
void SetIn(PlaybackWindowState& state, float playbackTime);
void SetOut(PlaybackWindowState& state, float playbackTime);

// Record, or end the recording ("Record" and the R key): a recording that
// starts has no markers yet.
void RecordOrEnd(Recorder& recorder, float& playbackTime, PlaybackWindowState& state);

// Drops a marker at the recording's own clock, the time of its newest sample
// ("Marker" and the M key): only while recording. False when none was
// dropped.
bool DropMarkerNow(const Recorder& recorder, PlaybackWindowState& state);

// Opening replaces the recording: not while one is being made, nor while a
// dialog or another request is pending.
bool OpenOffered(const Recorder& recorder, const PlaybackWindowState& state);

void DrawPlaybackWindow(Recorder& recorder, float& playbackTime, bool& paused, double frameSeconds,
                        PlaybackWindowState& state);

}  // namespace telvane
