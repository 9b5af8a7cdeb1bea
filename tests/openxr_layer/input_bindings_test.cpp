// Binding paths as the layer reads them, and the take's controls they name.
#include "openxr_layer/input_bindings.h"

#include <gtest/gtest.h>

#include "records/ovr_records.h"

namespace telvane {
namespace {

// Each path maps to a user and a control. X on the left and A on the right are both PrimaryClick,
// select/click is Trigger, and trackpad is Thumbstick. Outputs, tracker paths and unknown inputs
// give Control::None; only the pinch path still keeps its hand.
TEST(InputBindings, PathsNameAHandsControl) {
  struct Case {
    const char* Path;
    UserPath User;
    Control What;
  };
  const Case cases[] = {
      {"/user/hand/left/input/x/click", UserPath::LeftHand, Control::PrimaryClick},
      {"/user/hand/right/input/a/click", UserPath::RightHand, Control::PrimaryClick},
      {"/user/hand/right/input/b/touch", UserPath::RightHand, Control::SecondaryTouch},
      {"/user/hand/left/input/menu/click", UserPath::LeftHand, Control::Menu},
      {"/user/hand/left/input/select/click", UserPath::LeftHand, Control::Trigger},
      {"/user/hand/right/input/squeeze/value", UserPath::RightHand, Control::Squeeze},
      {"/user/hand/left/input/trackpad", UserPath::LeftHand, Control::Thumbstick},
      {"/user/hand/left/input/thumbstick/y", UserPath::LeftHand, Control::ThumbstickY},
      {"/user/hand/right/input/aim/pose", UserPath::RightHand, Control::AimPose},
      {"/user/eyes_ext/input/gaze_ext/pose", UserPath::Eyes, Control::GazePose},
      {"/user/hand/left/output/haptic", UserPath::None, Control::None},
      {"/user/hand/left/input/pinch_ext/value", UserPath::LeftHand, Control::None},
      {"/user/vive_tracker_htcx/role/waist/input/grip/pose", UserPath::None, Control::None},
  };
  for (const Case& c : cases) {
    const ParsedBinding parsed = ParseBinding(c.Path);
    EXPECT_EQ(parsed.User, c.User) << c.Path;
    EXPECT_EQ(parsed.What, c.What) << c.Path;
  }
}

TEST(InputBindings, EachControlReadsWhatWasStoredForItsHandOnly) {
  // Boolean controls: each one stored as 1 must read back 1 on its own hand and 0 on the other.
  const Control buttons[] = {Control::PrimaryClick,    Control::PrimaryTouch,
                             Control::SecondaryClick,  Control::SecondaryTouch,
                             Control::ThumbstickClick, Control::ThumbstickTouch,
                             Control::ThumbrestTouch,  Control::TriggerTouch};
  for (int hand = 0; hand < 2; ++hand) {
    for (Control c : buttons) {
      // A fresh ReplayInputs for each control, so a value stored for one check cannot leak into
      // the next.
      ReplayInputs in;
      StoreControl(in, hand, c, 1.0f);
      EXPECT_EQ(ControlValue(in, hand, c), 1.0f) << int(c);
      EXPECT_EQ(ControlValue(in, 1 - hand, c), 0.0f) << int(c);
    }
    ReplayInputs in;
    StoreControl(in, hand, Control::Trigger, 0.75f);
    StoreControl(in, hand, Control::Squeeze, 0.5f);
    StoreControlVector(in, hand, Control::Thumbstick, {0.25f, -0.5f});
    EXPECT_EQ(ControlValue(in, hand, Control::Trigger), 0.75f);
    EXPECT_EQ(ControlValue(in, hand, Control::Squeeze), 0.5f);
    EXPECT_EQ(ControlVector(in, hand, Control::Thumbstick).y, -0.5f);
    // ThumbstickY reads the y of the stored Thumbstick vector, here -0.5.
    EXPECT_EQ(ControlValue(in, hand, Control::ThumbstickY), -0.5f);
    EXPECT_EQ(ControlValue(in, 1 - hand, Control::Trigger), 0.0f);
  }
  // The take's bits: X on the left, A on the right, menu and system shared.
  ReplayInputs in;
  // Both hands' PrimaryClick land in the one Buttons word as different bits: X for the left, A for
  // the right.
  StoreControl(in, 0, Control::PrimaryClick, 1.0f);
  StoreControl(in, 1, Control::PrimaryClick, 1.0f);
  // Menu stored on the right still sets Enter, which in the take's bits is the shared menu button.
  StoreControl(in, 1, Control::Menu, 1.0f);
  StoreControl(in, 0, Control::System, 0.2f);  // a boolean is pressed above 0.5
  // System at 0.2 adds no bit, so only X, A and Enter remain.
  EXPECT_EQ(in.Buttons, uint32_t(ovrButton_X | ovrButton_A | ovrButton_Enter));
}

}  // namespace
}  // namespace telvane
