/*
 * Checks the controller input that the virtual headset reports through ovr_GetInputState. First a
 * table checks the trigger and thumbstick deadzone helpers. Then the scripted Touch and Remote
 * input is swept over two minutes of a fixed clock, checking it against those helpers and looking
 * for every button, touch and regime. Controllers that are not connected are checked next,
 * followed by repeatability for one clock value. The HeadsetTest fixture opens a session before
 * each test, and InputAt moves the shared virtual clock before every read.
 */
#include <cmath>
#include <cstring>

#include "runtime/virtual/controller_model.h"
#include "tests/runtime/headset_fixture.h"

namespace telvane {

namespace {

// Sets the virtual clock to `seconds` and reads one controller's state. The result code goes to
// `result` when the caller asks for it.
ovrInputState InputAt(ovrSession session, ovrControllerType type, double seconds,
                      ovrResult* result = nullptr) {
  SetVirtualHeadsetClock(seconds);
  ovrInputState state;
  // The state is filled with 0x5a bytes first. Any field the call leaves unwritten then stays
  // nonzero, which the zeroed-state and memcmp checks below would catch.
  std::memset(&state, 0x5a, sizeof(state));
  const ovrResult r = ovr_GetInputState(session, type, &state);
  if (result != nullptr) *result = r;
  return state;
}

TEST(DeadzoneFilters, TableOfTriggerAndThumbstickReadings) {
  struct TriggerCase {
    float Raw, NoDeadzone, Filtered;
  };
  // The no-deadzone value only clamps to 0..1: 1.002 becomes 1 and -0.01 becomes 0. The filtered
  // value also zeroes small readings (0.012 and 0.1) and scales partway readings down, so 0.55
  // becomes 0.5.
  const TriggerCase triggers[] = {{0.012f, 0.012f, 0.0f},
                                  {0.1f, 0.1f, 0.0f},
                                  {0.55f, 0.55f, 0.5f},
                                  {1.002f, 1.0f, 1.0f},
                                  {-0.01f, 0.0f, 0.0f}};
  for (const TriggerCase& c : triggers) {
    EXPECT_FLOAT_EQ(TriggerNoDeadzone(c.Raw), c.NoDeadzone) << c.Raw;
    EXPECT_FLOAT_EQ(TriggerFiltered(c.Raw), c.Filtered) << c.Raw;
  }
  struct StickCase {
    ovrVector2f Raw, NoDeadzone, Filtered;
  };
  // The last row has length 2 and is scaled back to length 1 with its direction kept: (1.2, 1.6)
  // becomes (0.6, 0.8). A small offset filters to zero, and 0.6 along either axis filters to 0.5.
  const StickCase sticks[] = {{{0.03f, -0.02f}, {0.03f, -0.02f}, {0.0f, 0.0f}},
                              {{0.6f, 0.0f}, {0.6f, 0.0f}, {0.5f, 0.0f}},
                              {{0.0f, -0.6f}, {0.0f, -0.6f}, {0.0f, -0.5f}},
                              {{1.2f, 1.6f}, {0.6f, 0.8f}, {0.6f, 0.8f}}};
  for (const StickCase& c : sticks) {
    const ovrVector2f n = ThumbstickNoDeadzone(c.Raw);
    const ovrVector2f f = ThumbstickFiltered(c.Raw);
    EXPECT_NEAR(n.x, c.NoDeadzone.x, 1e-6) << c.Raw.x << "," << c.Raw.y;
    EXPECT_NEAR(n.y, c.NoDeadzone.y, 1e-6) << c.Raw.x << "," << c.Raw.y;
    EXPECT_NEAR(f.x, c.Filtered.x, 1e-6) << c.Raw.x << "," << c.Raw.y;
    EXPECT_NEAR(f.y, c.Filtered.y, 1e-6) << c.Raw.x << "," << c.Raw.y;
  }
}

TEST_F(HeadsetTest, TouchVariantsDifferAsADeadZoneWould) {
  int restingSeen = 0, pressedSeen = 0, stickMovedSeen = 0;
  // 1200 reads, 0.1 s apart. The counters below ensure the script actually passes through each
  // regime, so the checks inside the ifs are not met vacuously.
  for (double t = 0.0; t < 120.0; t += 0.1) {
    ovrResult result = 0;
    const ovrInputState s = InputAt(session_, ovrControllerType_Touch, t, &result);
    ASSERT_EQ(result, ovrSuccess);
    ASSERT_EQ(s.ControllerType, ovrControllerType_Touch);
    // The state's timestamp must be the clock value that InputAt just set.
    ASSERT_DOUBLE_EQ(s.TimeInSeconds, t);
    for (int h = 0; h < 2; ++h) {
      EXPECT_FLOAT_EQ(s.IndexTriggerNoDeadzone[h], TriggerNoDeadzone(s.IndexTriggerRaw[h]));
      EXPECT_FLOAT_EQ(s.IndexTrigger[h], TriggerFiltered(s.IndexTriggerRaw[h]));
      EXPECT_FLOAT_EQ(s.HandTrigger[h], TriggerFiltered(s.HandTriggerRaw[h]));
      EXPECT_FLOAT_EQ(s.HandTriggerNoDeadzone[h], TriggerNoDeadzone(s.HandTriggerRaw[h]));
      EXPECT_GE(s.IndexTrigger[h], 0.0f);
      EXPECT_LE(s.IndexTrigger[h], 1.0f);
      // The filter never reads higher than the unfiltered value. A small tolerance allows for
      // float rounding.
      EXPECT_LE(s.IndexTrigger[h], s.IndexTriggerNoDeadzone[h] + 1e-6f);
      const float raw = std::hypot(s.ThumbstickRaw[h].x, s.ThumbstickRaw[h].y);
      const float filtered = std::hypot(s.Thumbstick[h].x, s.Thumbstick[h].y);
      EXPECT_LE(std::hypot(s.ThumbstickNoDeadzone[h].x, s.ThumbstickNoDeadzone[h].y), 1.0f + 1e-6f);
      EXPECT_LE(filtered, 1.0f + 1e-6f);
      // Raw readings between 0 and 0.05 are treated as a resting trigger.
      if (s.IndexTriggerRaw[h] > 0.0f && s.IndexTriggerRaw[h] < 0.05f) {
        ++restingSeen;  // a resting trigger reads a little, the filter says zero
        EXPECT_EQ(s.IndexTrigger[h], 0.0f);
        EXPECT_GT(s.IndexTriggerNoDeadzone[h], 0.0f);
      }
      // Raw values above 1 exist in the script, and the no-deadzone value must clamp them.
      if (s.IndexTriggerRaw[h] > 1.0f) {
        ++pressedSeen;
        EXPECT_EQ(s.IndexTriggerNoDeadzone[h], 1.0f);
      }
      if (raw > 0.5f && raw < 0.95f) {
        ++stickMovedSeen;  // partway out, the filtered stick reads less
        EXPECT_LT(filtered, raw);
      }
      // Any stick deflection under 0.2 must read exactly zero after filtering.
      if (raw < 0.2f) {
        EXPECT_EQ(filtered, 0.0f);
      }
    }
  }
  EXPECT_GT(restingSeen, 10);
  EXPECT_GT(pressedSeen, 0);
  EXPECT_GT(stickMovedSeen, 10);
}

TEST_F(HeadsetTest, ButtonsTouchesAndRemoteChangeOverTime) {
  uint32_t buttonsSeen = 0, touchesSeen = 0, remoteSeen = 0;
  int remoteChanges = 0;
  uint32_t lastRemote = 0;
  // 2400 reads, 0.05 s apart, sampling Touch and Remote at the same clock value.
  for (double t = 0.0; t < 120.0; t += 0.05) {
    const ovrInputState touch = InputAt(session_, ovrControllerType_Touch, t);
    buttonsSeen |= touch.Buttons;
    touchesSeen |= touch.Touches;
    ovrResult result = 0;
    const ovrInputState remote = InputAt(session_, ovrControllerType_Remote, t, &result);
    ASSERT_EQ(result, ovrSuccess);
    EXPECT_EQ(remote.ControllerType, ovrControllerType_Remote);
    // A remote has no triggers, so its trigger fields read zero.
    EXPECT_EQ(remote.IndexTrigger[0], 0.0f);
    // At most one remote button at a time.
    EXPECT_EQ(remote.Buttons & (remote.Buttons - 1), 0u) << t;
    remoteSeen |= remote.Buttons;
    // Counts each change between successive reads. More than 20 changes shows the remote is
    // pressed and released many times, not held.
    if (remote.Buttons != lastRemote) ++remoteChanges;
    lastRemote = remote.Buttons;
  }
  const uint32_t touchButtons = ovrButton_A | ovrButton_B | ovrButton_X | ovrButton_Y;
  EXPECT_EQ(buttonsSeen & touchButtons, touchButtons);
  EXPECT_NE(buttonsSeen & (ovrButton_RThumb | ovrButton_LThumb), 0u);
  EXPECT_EQ(touchesSeen & 0x7f7fu, 0x7f7fu) << std::hex << touchesSeen;
  EXPECT_EQ(remoteSeen, uint32_t{ovrButton_Up | ovrButton_Down | ovrButton_Left | ovrButton_Right |
                                 ovrButton_Enter | ovrButton_Back});
  EXPECT_GT(remoteChanges, 20);
}

TEST_F(HeadsetTest, ControllersThatAreNotConnectedFailWithAZeroedState) {
  VirtualHeadsetScenario scenario;
  // Only the right Touch controller is connected.
  scenario.ConnectedControllers = ovrControllerType_RTouch;
  Reopen(scenario);
  const ovrInputState zero{};
  for (ovrControllerType type : {ovrControllerType_Remote, ovrControllerType_LTouch,
                                 ovrControllerType_XBox, ovrControllerType_Object0}) {
    ovrResult result = 0;
    const ovrInputState s = InputAt(session_, type, 33.3, &result);
    EXPECT_TRUE(OVR_FAILURE(result)) << type;
    // Since InputAt prefilled the state with 0x5a, an all-zero match means the failing call wrote
    // zeros over the whole record.
    EXPECT_EQ(std::memcmp(&s, &zero, sizeof(zero)), 0) << type;
  }
  // Asking for both hands gives the one that is there; the other reads zero.
  for (double t = 0.0; t < 30.0; t += 0.5) {
    ovrResult result = 0;
    const ovrInputState s = InputAt(session_, ovrControllerType_Touch, t, &result);
    EXPECT_EQ(result, ovrSuccess);
    EXPECT_EQ(s.ControllerType, ovrControllerType_RTouch);
    EXPECT_EQ(s.IndexTriggerRaw[0], 0.0f);
    EXPECT_EQ(s.ThumbstickRaw[0].x, 0.0f);
    EXPECT_EQ(s.Buttons & (ovrButton_X | ovrButton_Y | ovrButton_LThumb | ovrButton_Enter), 0u);
    EXPECT_EQ(s.Touches & 0xff00u, 0u);
    // The connected right hand's trigger reads above zero at every half second of the first 30 s.
    EXPECT_GT(s.IndexTriggerRaw[1], 0.0f);
  }
}

TEST_F(HeadsetTest, InputIsDeterministicForAClock) {
  const ovrInputState a = InputAt(session_, ovrControllerType_Touch, 17.25);
  const ovrInputState b = InputAt(session_, ovrControllerType_Touch, 17.25);
  // Two reads at 17.25 s compare byte for byte, so the input depends only on the clock value and
  // not on earlier reads.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
  // A null output pointer is rejected with ovrError_InvalidParameter.
  EXPECT_EQ(ovr_GetInputState(session_, ovrControllerType_Touch, nullptr),
            ovrError_InvalidParameter);
}

}  // namespace

}  // namespace telvane
