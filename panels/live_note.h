// In Playback the windows show the recording, except what a recording does
// not hold: those values are still the runtime's live ones, and a note in
// the window says so.
#pragma once

namespace telvane {

inline constexpr const char* kLiveObjectNote = "Live: VR Object 0 is not in the recording";
inline constexpr const char* kLiveRoomNote =
    "Live: the boundary and play area are not in the recording";
inline constexpr const char* kLiveConnectionsNote =
    "Live: the connections are not in the recording";
inline constexpr const char* kLiveRuntimeNote =
    "Live, not in the recording: the runtime's version, HUD mode and render size";
inline constexpr const char* kLiveHeadsetNote =
    "Live: this recording does not hold its headset's description";

// The note, wrapped at the window's edge, in the colour of disabled text.
void DrawLiveNote(const char* note);

}  // namespace telvane
