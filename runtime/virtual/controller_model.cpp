/*
 * Synthesises both Touch controllers and the remote as pure functions of the clock, with no state
 * kept between calls. HandAt builds one hand's raw readings from phase-shifted sine presses and
 * pulses. TouchInputAt runs each raw value through the NoDeadzone and filtered stages and packs
 * the booleans into the button and touch bitmasks. RemoteButtonsAt splits time into fixed slots
 * and hashes the slot index to choose whether a remote button is held in that slot, and which one.
 */
#include "runtime/virtual/controller_model.h"

#include <algorithm>
#include <cmath>

namespace telvane {

namespace {

// A physical press in 0..1 that rests at zero for part of each cycle.
double Press(double t, double frequency, double phase, double exponent) {
  // The negative half of the sine is clamped to zero, so the press rests at 0 for half of each
  // cycle. An exponent above 1 sharpens the peak: with exponent 2, a sine of 0.5 becomes a press
  // of 0.25.
  return std::pow(std::max(0.0, std::sin(frequency * t + phase)), exponent);
}

// A threshold near 1 makes the pulse true only in a short window around each sine peak. A negative
// threshold, as for Rest, makes it true for most of the cycle.
bool Pulse(double t, double frequency, double phase, double threshold) {
  return std::sin(frequency * t + phase) > threshold;
}

// One hand's readings before filtering. TouchInputAt maps the booleans onto that hand's own button
// and touch bits.
struct HandInput {
  float IndexRaw, HandRaw;
  ovrVector2f StickRaw;
  bool Button1, Button2, StickClick, Menu;  // A/X, B/Y, thumbstick, menu
  bool Touch1, Touch2, StickTouch, IndexTouch, Rest;
};

HandInput HandAt(double t, int hand) {
  // The right hand runs the same waveforms shifted by 2.3 radians, so the two hands do not move in
  // step.
  const double ph = hand == 0 ? 0.0 : 2.3;
  HandInput in{};
  // The offsets reproduce sensor bias. A resting index trigger reads 0.012 and a full press reads
  // 0.012 + 0.99 = 1.002, just past the valid range; the hand trigger peaks at 1.003.
  in.IndexRaw = static_cast<float>(0.012 + 0.99 * Press(t, 0.9, ph, 2.0));
  in.HandRaw = static_cast<float>(0.008 + 0.995 * Press(t, 0.6, ph + 1.0, 3.0));
  const double reach = Press(t, 0.5, ph + 2.0, 1.0);
  const double direction = 0.8 * t + ph;
  // At reach 0 the stick rests drifted at (0.03, -0.02). At reach 1 it lies on a circle of radius
  // 1.03 around that point, so the raw length can exceed 1.
  in.StickRaw = ovrVector2f{static_cast<float>(0.03 + 1.03 * reach * std::cos(direction)),
                            static_cast<float>(-0.02 + 1.03 * reach * std::sin(direction))};
  in.Button1 = Pulse(t, 0.7, ph, 0.85);
  in.Button2 = Pulse(t, 0.45, ph + 1.0, 0.9);
  in.StickClick = Pulse(t, 0.23, ph + 0.5, 0.97);
  // Only the left hand has a menu button, and its pulse ignores the hand phase.
  in.Menu = hand == 0 && Pulse(t, 0.11, 0.2, 0.98);
  // Each touch shares its press's frequency and phase but has a lower threshold. A touch therefore
  // starts before and ends after its press, and a press is never reported without its touch.
  in.Touch1 = in.Button1 || Pulse(t, 0.7, ph, 0.6);
  in.Touch2 = in.Button2 || Pulse(t, 0.45, ph + 1.0, 0.7);
  in.StickTouch = reach > 0.02 || in.StickClick;
  in.IndexTouch = in.IndexRaw > 0.05f || Pulse(t, 0.9, ph + 0.6, 0.3);
  // Rest is reported only while the thumb touches no button and no stick.
  in.Rest = !in.Touch1 && !in.Touch2 && !in.StickTouch && Pulse(t, 0.3, ph, -0.2);
  return in;
}

// Mixes the slot index into 32 bits. RemoteButtonsAt reads only h % 3 and (h / 3) % 6.
uint32_t Hash(uint64_t n) {
  return static_cast<uint32_t>((n * 2654435761u) >> 7) ^ static_cast<uint32_t>(n * 40503u);
}

}  // namespace

float TriggerNoDeadzone(float raw) {
  // NaN is returned unchanged, because std::clamp cannot bring it into range; infinities clamp to
  // 0 or 1.
  if (std::isnan(raw)) return raw;
  return std::clamp(raw, 0.0f, 1.0f);
}

float TriggerFiltered(float raw) {
  const float value = TriggerNoDeadzone(raw);
  if (std::isnan(value)) return value;
  // Values at or below the dead zone read 0, and the rest is stretched to 0..1: a clamped 0.55
  // becomes (0.55 - 0.1) / 0.9 = 0.5.
  return value <= kTriggerDeadzone ? 0.0f : (value - kTriggerDeadzone) / (1.0f - kTriggerDeadzone);
}

ovrVector2f ThumbstickNoDeadzone(ovrVector2f raw) {
  const float length = std::hypot(raw.x, raw.y);
  // A length within the unit circle is returned as is, and so is a NaN length, since it fails the
  // comparison. An infinite length is also returned unscaled. A longer finite stick is projected
  // onto the circle: (1.2, 0.9) has length 1.5 and becomes (0.8, 0.6).
  if (!(length > 1.0f) || std::isinf(length)) return raw;
  return ovrVector2f{raw.x / length, raw.y / length};
}

ovrVector2f ThumbstickFiltered(ovrVector2f raw) {
  const ovrVector2f value = ThumbstickNoDeadzone(raw);
  const float length = std::hypot(value.x, value.y);
  // NaN or infinite readings skip the dead zone and are passed on as they are.
  if (!std::isfinite(length)) return value;
  if (length <= kThumbstickDeadzone) return ovrVector2f{0.0f, 0.0f};
  // Rescales the length radially from 0.2..1 to 0..1 and keeps the direction. Length 0.6 gives
  // (0.6 - 0.2) / 0.8 = 0.5, so the scale is 0.5 / 0.6.
  const float scale =
      std::min(1.0f, (length - kThumbstickDeadzone) / (1.0f - kThumbstickDeadzone)) / length;
  return ovrVector2f{value.x * scale, value.y * scale};
}

ovrInputState TouchInputAt(double seconds, bool moving) {
  // With moving false, both hands are evaluated at clock 0, which gives a constant state.
  const double t = moving ? seconds : 0.0;
  ovrInputState state{};
  const HandInput left = HandAt(t, 0);
  const HandInput right = HandAt(t, 1);
  const HandInput* hands[2] = {&left, &right};
  for (int h = 0; h < 2; ++h) {
    const HandInput& in = *hands[h];
    state.IndexTriggerRaw[h] = in.IndexRaw;
    state.HandTriggerRaw[h] = in.HandRaw;
    state.ThumbstickRaw[h] = in.StickRaw;
    // All three analogue stages come from the same raw reading, so they agree within one call.
    state.IndexTriggerNoDeadzone[h] = TriggerNoDeadzone(in.IndexRaw);
    state.HandTriggerNoDeadzone[h] = TriggerNoDeadzone(in.HandRaw);
    state.ThumbstickNoDeadzone[h] = ThumbstickNoDeadzone(in.StickRaw);
    state.IndexTrigger[h] = TriggerFiltered(in.IndexRaw);
    state.HandTrigger[h] = TriggerFiltered(in.HandRaw);
    state.Thumbstick[h] = ThumbstickFiltered(in.StickRaw);
  }
  uint32_t buttons = 0, touches = 0;
  if (left.Button1) buttons |= ovrButton_X;
  if (left.Button2) buttons |= ovrButton_Y;
  if (left.StickClick) buttons |= ovrButton_LThumb;
  if (left.Menu) buttons |= ovrButton_Enter;
  if (right.Button1) buttons |= ovrButton_A;
  if (right.Button2) buttons |= ovrButton_B;
  if (right.StickClick) buttons |= ovrButton_RThumb;
  if (left.Touch1) touches |= ovrTouch_X;
  if (left.Touch2) touches |= ovrTouch_Y;
  if (left.StickTouch) touches |= ovrTouch_LThumb;
  if (left.Rest) touches |= ovrTouch_LThumbRest;
  if (left.IndexTouch) touches |= ovrTouch_LIndexTrigger;
  // Pointing is set exactly when the index-trigger touch is not.
  if (!left.IndexTouch) touches |= ovrTouch_LIndexPointing;
  // ThumbUp is set only when no thumb sensor is touched, the rest included.
  if (!left.Touch1 && !left.Touch2 && !left.StickTouch && !left.Rest) touches |= ovrTouch_LThumbUp;
  if (right.Touch1) touches |= ovrTouch_A;
  if (right.Touch2) touches |= ovrTouch_B;
  if (right.StickTouch) touches |= ovrTouch_RThumb;
  if (right.Rest) touches |= ovrTouch_RThumbRest;
  if (right.IndexTouch) touches |= ovrTouch_RIndexTrigger;
  if (!right.IndexTouch) touches |= ovrTouch_RIndexPointing;
  if (!right.Touch1 && !right.Touch2 && !right.StickTouch && !right.Rest)
    touches |= ovrTouch_RThumbUp;
  state.Buttons = buttons;
  state.Touches = touches;
  return state;
}

uint32_t RemoteButtonsAt(double seconds, bool moving) {
  constexpr double kSlot = 2.5;
  constexpr double kPressStart = 1.0;
  constexpr double kPressLength = 0.3;
  const double t = moving ? seconds : 0.0;
  // Negative or non-finite times press nothing. This also keeps the slot index non-negative for
  // the unsigned conversion below.
  if (!std::isfinite(t) || t < 0.0) return 0;
  const double slot = std::floor(t / kSlot);
  const double inSlot = t - slot * kSlot;
  // Each 2.5 s slot holds at most one press, from 1.0 s to just under 1.3 s into the slot. For
  // example, t = 6.2 is slot 2 at 1.2 s, inside the press window.
  if (inSlot < kPressStart || inSlot >= kPressStart + kPressLength) return 0;
  // fmod bounds the slot before it is converted to uint64_t.
  const uint32_t h = Hash(static_cast<uint64_t>(std::fmod(slot, 1e15)));
  if (h % 3 == 0) return 0;  // a quiet slot
  constexpr uint32_t kButtons[6] = {ovrButton_Up,    ovrButton_Down,  ovrButton_Left,
                                    ovrButton_Right, ovrButton_Enter, ovrButton_Back};
  // Dividing by 3 before taking the remainder keeps the button choice separate from the quiet-slot
  // test.
  return kButtons[(h / 3) % 6];
}

}  // namespace telvane
