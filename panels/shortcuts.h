// The keyboard shortcuts of the transport and the windows, as presses the
// shell reads from the keyboard each frame, and what they do.
#pragma once

#include <span>

#include "capture/recorder.h"
#include "panels/playback_window.h"

namespace telvane {

struct ShortcutPresses {
  bool PlayPause = false;  // Space
  bool Record = false;     // R
  bool Stop = false;       // S
  bool Open = false;       // Ctrl+O
  bool Help = false;       // F1
  bool SetIn = false;      // I
  bool SetOut = false;     // O
  bool Marker = false;     // M
};

struct ShortcutText {
  const char* Keys;
  const char* Action;
};

// The list the "Keyboard Shortcuts" window shows, in order.
std::span<const ShortcutText> ShortcutTexts();

// Does what the presses ask, as the buttons would: Space plays a recording
// from Live, and pauses or resumes while playing (a recording is never
// paused); R records or
// ends the recording; S stops; Ctrl+O asks for a take to open where "Open"
// is offered. Help toggles showHelp.
void ApplyShortcuts(const ShortcutPresses& presses, Recorder& recorder, float& playbackTime,
                    bool& paused, PlaybackWindowState& state, bool& showHelp);

// The "Keyboard Shortcuts" window, while showHelp is set (its close button
// clears it).
void DrawShortcutsWindow(bool& showHelp);

}  // namespace telvane
