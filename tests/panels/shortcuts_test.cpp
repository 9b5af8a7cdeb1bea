/*
 * Checks ApplyShortcuts, which maps the keys pressed in a frame onto the recorder, the playback
 * clock, the paused flag, the playback window's file request and markers, and the help flag. It
 * also checks the list of key names shown to the user. Each case builds a recorder holding samples
 * at 0, 0.5 and 1 s in a chosen mode and compares the state after one call.
 */
#include "panels/shortcuts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/transport.h"

namespace telvane {
namespace {

// The mode is set after appending, so the samples go in whatever mode CreateRecorder starts in,
// and the case then picks the mode under test.
Recorder RecorderWith(std::initializer_list<float> times, RecorderMode mode) {
  Recorder recorder = CreateRecorder();
  for (float t : times) {
    TrackingSample sample{};
    sample.Time = t;
    AppendSample(recorder, sample);
  }
  recorder.Mode = mode;
  return recorder;
}

TEST(Shortcuts, KeysDoWhatTheButtonsDo) {
  const RecorderMode live = RecorderMode::Live, rec = RecorderMode::Recording,
                     play = RecorderMode::Playback;
  const struct {
    const char* What;
    ShortcutPresses Presses;
    RecorderMode Before;
    bool PausedBefore;
    float ClockBefore;
    RecorderMode After;
    bool PausedAfter;
    float ClockAfter;
  } cases[] = {
      {"Space in Live plays", {.PlayPause = true}, live, true, 0.4f, play, false, 0.0f},
      {"Space while playing pauses", {.PlayPause = true}, play, false, 0.4f, play, true, 0.4f},
      {"Space while paused resumes", {.PlayPause = true}, play, true, 0.4f, play, false, 0.4f},
      {"Space at the end replays", {.PlayPause = true}, play, true, 1.0f, play, false, 0.0f},
      {"Space while recording pauses nothing",
       {.PlayPause = true},
       rec,
       false,
       0.4f,
       rec,
       false,
       0.4f},
      {"R records", {.Record = true}, live, false, 0.4f, rec, false, 0.0f},
      {"R ends the recording", {.Record = true}, rec, false, 0.4f, live, false, 0.4f},
      {"S stops", {.Stop = true}, play, false, 0.4f, live, false, 0.4f},
  };
  // A clock at 1.0 equals the last sample time and counts as the end, so Space replays from 0;
  // starting a recording or playback from Live resets the clock to 0, while ending or stopping
  // keeps it.
  for (const auto& c : cases) {
    Recorder recorder = RecorderWith({0.0f, 0.5f, 1.0f}, c.Before);
    float clock = c.ClockBefore;
    bool paused = c.PausedBefore;
    bool help = false;
    PlaybackWindowState state;
    ApplyShortcuts(c.Presses, recorder, clock, paused, state, help);
    EXPECT_EQ(recorder.Mode, c.After) << c.What;
    EXPECT_EQ(paused, c.PausedAfter) << c.What;
    EXPECT_EQ(clock, c.ClockAfter) << c.What;
    EXPECT_FALSE(help) << c.What;
  }
}

TEST(Shortcuts, SpaceWithoutARecordingAndOpenWhileRecordingDoNothing) {
  Recorder empty = RecorderWith({}, RecorderMode::Live);
  float clock = 0.0f;
  bool paused = false, help = false;
  PlaybackWindowState state;
  // With no samples there is nothing to play, so Space leaves the recorder in Live.
  ApplyShortcuts({.PlayPause = true}, empty, clock, paused, state, help);
  EXPECT_EQ(empty.Mode, RecorderMode::Live);

  Recorder recording = RecorderWith({0.0f}, RecorderMode::Recording);
  // Open is ignored while recording; the same state is reused below, so its request is still None
  // until Open is honoured in Live.
  ApplyShortcuts({.Open = true}, recording, clock, paused, state, help);
  EXPECT_EQ(state.Request.Kind, FileRequestKind::None);
  // Help sets the flag alongside the open request in the same call.
  ApplyShortcuts({.Open = true, .Help = true}, empty, clock, paused, state, help);
  EXPECT_EQ(state.Request.Kind, FileRequestKind::OpenTake);
  EXPECT_TRUE(help);
}

TEST(Shortcuts, MDropsANumberedMarkerOnlyWhileRecordingAndRClearsThem) {
  const struct {
    const char* What;
    RecorderMode Mode;
    ShortcutPresses Presses;
    std::vector<TakeMarker> Before;
    std::vector<TakeMarker> After;
  } cases[] = {
      {"M while recording", RecorderMode::Recording, {.Marker = true}, {}, {{1.0, "Marker 1"}}},
      {"M again",
       RecorderMode::Recording,
       {.Marker = true},
       {{0.25, "start"}},
       {{0.25, "start"}, {1.0, "Marker 2"}}},
      {"M in Live", RecorderMode::Live, {.Marker = true}, {{0.25, "kept"}}, {{0.25, "kept"}}},
      {"M while playing", RecorderMode::Playback, {.Marker = true}, {}, {}},
      {"R starts a recording without markers",
       RecorderMode::Live,
       {.Record = true},
       {{0.25, "old"}},
       {}},
      {"R ends a recording and keeps its markers",
       RecorderMode::Recording,
       {.Record = true},
       {{0.25, "kept"}},
       {{0.25, "kept"}}},
      {"M and R at once: the marker goes to the recording that ends",
       RecorderMode::Recording,
       {.Record = true, .Marker = true},
       {},
       {{1.0, "Marker 1"}}},
  };
  for (const auto& c : cases) {
    Recorder recorder = RecorderWith({0.0f, 0.5f, 1.0f}, c.Mode);
    // Markers take the recording's clock (its newest sample, 1.0), not this.
    float clock = 0.75f;
    bool paused = false, help = false;
    PlaybackWindowState state;
    state.Markers = c.Before;
    // Markers are numbered by count, so one existing marker makes the next one Marker 2; with M
    // and R together the marker is added before the recording ends.
    ApplyShortcuts(c.Presses, recorder, clock, paused, state, help);
    EXPECT_EQ(state.Markers, c.After) << c.What;
  }
}

TEST(Shortcuts, TheListNamesEveryKey) {
  std::vector<std::string> keys;
  for (const ShortcutText& text : ShortcutTexts()) keys.emplace_back(text.Keys);
  // The order of the list is checked as well as its contents.
  EXPECT_EQ(keys, (std::vector<std::string>{"Space", "R", "S", "Ctrl+O", "F1", "I", "O", "M"}));
}

}  // namespace
}  // namespace telvane
