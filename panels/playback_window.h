// The "Playback" window: transport buttons, exports and the recording clock.
#pragma once

#include <optional>
#include <string>

#include "capture/recorder.h"
#include "panels/save_dialog.h"
#include "runtime/ovr_api.h"

namespace telvane {

// What the in-window path prompt is for: an export, or opening a take (Open).
enum class ExportKind { None, Csv, Dae, Open };

// What the window keeps from frame to frame besides the recorder and clock.
struct PlaybackWindowState {
  std::string ExportError;  // the failure line of the last export, if it failed
  // The in-window destination prompt, used where no dialog program is
  // installed: the export it is for (None: no prompt) and the path typed.
  ExportKind PromptFor = ExportKind::None;
  std::string PromptPath;
  // Set when the prompt or a failure line has just appeared: the window
  // scrolls to its end once, so that they are seen even when the window was
  // sized before they existed.
  bool ScrollToEnd = false;
  // Where the dialog programs are looked up; unset: the PATH variable.
  std::optional<std::string> DialogSearchPath;
  // The headset the recording was made with: the COLLADA head camera's. Unset:
  // the connected headset's.
  std::optional<ovrHmdDesc> RecordingHeadset;
  // Whether the current take is kept on disk ("Saved as <file>" or why not).
  std::string TakeLine;
  // The result of opening a take: "Opened <file>" or why it could not be.
  std::string OpenLine;
};

void DrawPlaybackWindow(Recorder& recorder, float& playbackTime, bool& paused, double frameSeconds,
                        const DialogOwner& owner, ovrSession session, PlaybackWindowState& state);

// The text the window shows for a mode.
const char* ModeText(RecorderMode mode);

// Writes the recording to path with the writer of kind. A failure is kept in
// state.ExportError as "Export failed: <path>: <reason>"; a success clears it.
void RunExport(ExportKind kind, const std::string& path, const Recorder& recorder,
               ovrSession session, PlaybackWindowState& state);

// Opens the take at path into the recorder for Playback; the outcome goes to
// state.OpenLine. On failure nothing else changes and the result is false.
bool OpenTake(const std::string& path, Recorder& recorder, float& playbackTime,
              PlaybackWindowState& state);

// What pressing an export button does: asks for the destination with the
// save dialog and exports there; where no dialog program exists, opens the
// in-window prompt instead.
void RequestExport(ExportKind kind, const Recorder& recorder, ovrSession session,
                   const DialogOwner& owner, PlaybackWindowState& state);

}  // namespace telvane
