/*
 * Runs the application's main loop, making one choice per pass: handle one pending event, sleep
 * while minimised, or make a frame with the seconds that have passed. Events are drained before
 * any frame, and the loop ends after a pass that handled SDL_QUIT.
 */
#include "app/frame_loop.h"

namespace telvane {

PassAction ChoosePassAction(bool eventTaken, bool minimised) {
  if (eventTaken) return PassAction::HandleEvent;
  if (minimised) return PassAction::SleepWhileMinimised;
  return PassAction::MakeFrame;
}

void RunFrameLoop(const FrameLoopHooks& hooks) {
  SDL_Event last{};  // the last event taken; a pass without one leaves it alone
  do {
    SDL_Event event{};
    const bool taken = hooks.PollEvent(event);
    double seconds = 0.0;
    bool minimised = false;
    // The clock ticks only on passes without an event. A minimised pass ticks too, so time spent
    // minimised is not handed to the next frame.
    if (!taken) {
      seconds = hooks.Tick();
      minimised = hooks.IsMinimised();
    }
    switch (ChoosePassAction(taken, minimised)) {
      case PassAction::HandleEvent:
        last = event;
        hooks.HandleEvent(event);
        break;
      case PassAction::SleepWhileMinimised:
        hooks.Sleep(kMinimisedSleepMilliseconds);
        break;
      case PassAction::MakeFrame:
        hooks.MakeFrame(seconds);
        break;
    }
  } while (last.type != SDL_QUIT);
}

}  // namespace telvane
