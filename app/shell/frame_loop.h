// The frame loop: one pending event per pass, a frame only when none is
// pending, no frame while the window is minimised.
#pragma once

#include <SDL.h>

#include <functional>

namespace telvane {

enum class PassAction { HandleEvent, SleepWhileMinimised, CaptureWhileMinimised, MakeFrame };

// What one pass does, given whether it took an event, whether the window is
// minimised and whether a recording runs (both only looked at when no event
// was taken). A minimised recording keeps capturing so that it covers the
// real time; otherwise a minimised program sleeps.
PassAction ChoosePassAction(bool eventTaken, bool minimised, bool recording);

inline constexpr int kMinimisedSleepMilliseconds = 100;

// The platform side of the loop, so that the loop runs with a window or
// with stand-ins.
struct FrameLoopHooks {
  std::function<bool(SDL_Event&)> PollEvent;  // takes one pending event, if any
  std::function<void(const SDL_Event&)> HandleEvent;
  std::function<double()> Tick;  // seconds since the previous Tick
  std::function<bool()> IsMinimised;
  std::function<bool()> IsRecording;
  std::function<void(int milliseconds)> Sleep;
  std::function<void(double seconds)> CaptureOnly;  // given this pass's Tick; paces itself
  std::function<void(double seconds)> MakeFrame;    // given this pass's Tick
};

// Runs passes until the pass that takes SDL_QUIT. Every pass that takes no
// event calls Tick, also while minimised; the seconds of a minimised pass are
// dropped unless a recording runs.
void RunFrameLoop(const FrameLoopHooks& hooks);

}  // namespace telvane
