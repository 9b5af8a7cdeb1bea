/*
 * Tests the frame loop's choice for each pass and the loop that acts on it. ChoosePassAction is
 * checked as a table: a taken event is handled whatever the other flags are. Otherwise a minimised
 * window sleeps, or captures while recording, and anything else makes a frame. RunFrameLoop is
 * driven through FrameLoopHooks from a fake platform that replays scripted event types and
 * minimised states and writes each hook call into a trace. That trace must equal the expected one,
 * and the script must be used up.
 */
#include "app/shell/frame_loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace telvane {

TEST(FrameLoop, PassActionTable) {
  // Recording changes the outcome only while the window is minimised and no event was taken.
  const struct {
    bool eventTaken;
    bool minimised;
    bool recording;
    PassAction expected;
  } cases[] = {
      {true, false, false, PassAction::HandleEvent},
      {true, true, true, PassAction::HandleEvent},
      {false, true, false, PassAction::SleepWhileMinimised},
      {false, true, true, PassAction::CaptureWhileMinimised},
      {false, false, false, PassAction::MakeFrame},
      {false, false, true, PassAction::MakeFrame},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChoosePassAction(c.eventTaken, c.minimised, c.recording), c.expected)
        << c.eventTaken << " " << c.minimised << " " << c.recording;
  }
}

namespace {

// Stand-ins for the platform that write what the loop does into a trace.
// Each entry of script is one pass: an event type to be pending then, or 0
// for none; minimised tells what the window is in passes without an event,
// recording whether a recording runs then.
struct FakePlatform {
  std::deque<uint32_t> script;
  std::deque<bool> minimised;
  bool recording = false;
  // Each Tick adds 0.25, so the nth tick returns n × 0.25 and the trace shows which tick a frame
  // or capture received.
  double nextSeconds = 0.0;
  std::vector<std::string> trace;

  FrameLoopHooks Hooks() {
    FrameLoopHooks hooks;
    hooks.PollEvent = [this](SDL_Event& event) {
      // Running out of script is a failure, and SDL_QUIT is then returned so that the loop still
      // ends rather than running on.
      if (script.empty()) ADD_FAILURE() << "the loop ran past the script";
      const uint32_t type = script.empty() ? uint32_t{SDL_QUIT} : script.front();
      if (!script.empty()) script.pop_front();
      // A script entry of 0 means no event is pending, so the loop moves on from events to this
      // pass's tick.
      if (type == 0) return false;
      event.type = type;
      return true;
    };
    hooks.HandleEvent = [this](const SDL_Event& event) {
      trace.push_back("event " + std::to_string(event.type));
    };
    hooks.Tick = [this] {
      trace.push_back("tick");
      nextSeconds += 0.25;
      return nextSeconds;
    };
    hooks.IsMinimised = [this] {
      // Once the minimised queue is empty, the window reads as not minimised; a value is taken
      // only in passes that reach IsMinimised.
      const bool value = !minimised.empty() && minimised.front();
      if (!minimised.empty()) minimised.pop_front();
      return value;
    };
    hooks.IsRecording = [this] { return recording; };
    hooks.CaptureOnly = [this](double seconds) {
      // substr(0, 4) cuts std::to_string's six decimals, turning 0.250000 into 0.25, so traces
      // compare at two decimals.
      trace.push_back("capture " + std::to_string(seconds).substr(0, 4));
    };
    hooks.Sleep = [this](int milliseconds) {
      trace.push_back("sleep " + std::to_string(milliseconds));
    };
    hooks.MakeFrame = [this](double seconds) {
      trace.push_back("frame " + std::to_string(seconds).substr(0, 4));
    };
    return hooks;
  }
};

}  // namespace

TEST(FrameLoop, RunsPassesInOrderUntilQuit) {
  // SDL_QUIT (256) is always the last entry, handled with no tick after it. Minimised passes still
  // tick, so in the second case the fourth tick gives the frame 1.00.
  const struct {
    const char* name;
    std::deque<uint32_t> script;
    std::deque<bool> minimised;
    bool recording;
    std::vector<std::string> expected;
  } cases[] = {
      {"every pending event is handled before a frame",
       {SDL_WINDOWEVENT, SDL_MOUSEMOTION, 0, SDL_KEYDOWN, 0, SDL_QUIT},
       {false, false},
       false,
       {"event 512", "event 1024", "tick", "frame 0.25", "event 768", "tick", "frame 0.50",
        "event 256"}},
      {"minimised passes tick and sleep without a frame",
       {0, 0, 0, 0, SDL_QUIT},
       {false, true, true, false},
       false,
       {"tick", "frame 0.25", "tick", "sleep 100", "tick", "sleep 100", "tick", "frame 1.00",
        "event 256"}},
      {"a minimised recording captures with every pass's seconds",
       {0, 0, 0, SDL_QUIT},
       {true, true, false},
       true,
       {"tick", "capture 0.25", "tick", "capture 0.50", "tick", "frame 0.75", "event 256"}},
      {"events while minimised are still handled",
       {0, SDL_WINDOWEVENT, 0, SDL_QUIT},
       {true, true},
       false,
       {"tick", "sleep 100", "event 512", "tick", "sleep 100", "event 256"}},
      {"quit as the very first event ends the loop at once", {SDL_QUIT}, {}, false, {"event 256"}},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    platform.script = c.script;
    platform.minimised = c.minimised;
    platform.recording = c.recording;
    RunFrameLoop(platform.Hooks());
    EXPECT_EQ(platform.trace, c.expected) << c.name;
    // An empty script shows that the loop stopped only at SDL_QUIT and not before.
    EXPECT_TRUE(platform.script.empty()) << c.name;
  }
}

}  // namespace telvane
