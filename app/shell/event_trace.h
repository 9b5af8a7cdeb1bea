// The trace of event numbers on standard output.
#pragma once

#include <cstdint>
#include <cstdio>

namespace telvane {

// Writes the event type as an unsigned decimal number and a line end, and
// flushes, so that a reader of a pipe sees each event as it happens.
//
// Which events are traced: every event the loop takes. Dear ImGui's SDL2
// backend (1.86) returns true from ImGui_ImplSDL2_ProcessEvent for the events
// it has read into its input state (window events, keys, text, wheel, button
// presses) and false for the rest (button releases, mouse motion, quit, ...).
// That result means "seen", not "taken from the program": the backend never
// keeps an event from the program's own handling, and it sets the mouse cursor
// in its new-frame call rather than in answer to an event. No event is
// therefore claimed by Dear ImGui, and none is left out of the trace.
void WriteEventNumber(std::FILE* out, uint32_t eventType);

}  // namespace telvane
