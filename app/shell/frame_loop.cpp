/*
 * Runs the main loop through hooks, so it needs no window. Each pass either handles one pending
 * event or, when none is pending, chooses to sleep, capture only or make a frame. The loop stops
 * after the pass that handles SDL_QUIT.
 */
#include "app/shell/frame_loop.h"

namespace telvane {

PassAction ChoosePassAction(bool eventTaken, bool minimised, bool recording) {
  if (eventTaken) return PassAction::HandleEvent;
  if (minimised) {
    return recording ? PassAction::CaptureWhileMinimised : PassAction::SleepWhileMinimised;
  }
  return PassAction::MakeFrame;
}

void RunFrameLoop(const FrameLoopHooks& hooks) {
  // Zero-initialised, so its type is not SDL_QUIT until a quit event is actually handled.
  SDL_Event last{};  // the last event taken; a pass without one leaves it alone
  do {
    SDL_Event event{};
    const bool taken = hooks.PollEvent(event);
    double seconds = 0.0;
    bool minimised = false;
    bool recording = false;
    // Only eventless passes call Tick, so a frame's seconds also span the event passes before it.
    if (!taken) {
      seconds = hooks.Tick();
      minimised = hooks.IsMinimised();
      // IsRecording is asked only when minimised, the one case whose choice depends on it.
      recording = minimised && hooks.IsRecording();
    }
    switch (ChoosePassAction(taken, minimised, recording)) {
      case PassAction::HandleEvent:
        last = event;
        hooks.HandleEvent(event);
        break;
      case PassAction::SleepWhileMinimised:
        hooks.Sleep(kMinimisedSleepMilliseconds);
        break;
      case PassAction::CaptureWhileMinimised:
        hooks.CaptureOnly(seconds);
        break;
      case PassAction::MakeFrame:
        hooks.MakeFrame(seconds);
        break;
    }
  } while (last.type != SDL_QUIT);
}

}  // namespace telvane
