// The "Output" window: where live output goes (host, port, format), whether
// it is on, what the output thread reports (messages sent, the last error),
// and where a played take is fed into a Monado remote driver. The window
// edits settings and raises a request when they change; the shell hands them
// to the output thread and copies its status back in. Output is off until
// switched on.
#pragma once

#include <string>

#include "output/output_thread.h"

namespace telvane {

struct OutputWindowState {
  // What the user edits.
  std::string Host = "127.0.0.1";
  int Port = kDefaultOscPort;
  int Format = 0;  // index into the format names: 0 VMC, 1 Telvane
  bool On = false;
  std::string RemoteHost = "127.0.0.1";
  int RemotePort = kDefaultRemotePort;
  // Raised when the settings above changed; the shell clears it.
  bool Changed = false;
  // A host or port that cannot be used, found before anything is sent.
  std::string InputError;
  // What the output thread reports, copied in each frame.
  OutputStatus Status;
  bool RemoteWanted = false;  // a take is being fed (the Playback window's toggle)
  // Whether live output is part of this build; without it the window says so
  // and shows nothing else.
  bool LiveOutputBuilt = true;
};

void DrawOutputWindow(OutputWindowState& state);

// The settings the window asks for; remoteOn is whether a played take is to
// be fed now. InputError says why OSC stays off when host or port cannot be
// used.
OutputSettings OutputSettingsOf(OutputWindowState& state, bool remoteOn);

}  // namespace telvane
