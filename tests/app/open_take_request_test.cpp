#include "app/jobs/open_take_request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/take_fixture.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

// A take's name proposed as an export's file name stays in the folder chosen.
TEST(TakeOpening, NamesBecomeFileNamesWithoutSeparators) {
  const struct {
    const char* Name;
    const char* File;
  } cases[] = {
      {"Walk to the door", "Walk to the door"},
      {"a/b\\c", "a_b_c"},
      {"two\nlines\x7f", "two_lines_"},
      {"..", "recording"},
      {".", "recording"},
      {"", "recording"},
      {"café", "café"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileNameOf(c.Name), c.File) << c.Name;
}

// A take just recorded is read back off the frame loop and becomes the
// recording to play, the transport left as it is; one deleted or cut short
// before it was read back is one line, and the recorder stays as it was.
TEST(TakeOpening, ARecordedTakeIsReadBackOrSaysWhyNot) {
  TempFolder folder("telvane-read-back");
  const std::string whole = folder / "whole.telvane";
  ASSERT_TRUE(WriteTake(whole, ExampleTakeInfo(), EvenlyTimedSamples(300, 90.0f)).Ok);
  const std::string cut = folder / "cut.telvane";
  std::filesystem::copy_file(whole, cut);
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
  const std::string gone = folder / "gone.telvane";

  const struct {
    std::string Path;
    std::size_t Samples;
    std::string Line;
  } cases[] = {
      {whole, 300, ""},
      {cut, 0, cut + " is a truncated recording"},
      {gone, 0, "cannot open " + gone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    Recorder recorder = CreateRecorder();
    recorder.Mode = RecorderMode::Playback;
    PlaybackWindowState window;
    TakeExtras extras;
    TakeReadingJob job;
    StartTakeReading(job, c.Path);
    while (!TakeReadingFinished(job)) std::this_thread::yield();
    EXPECT_EQ(AdoptRecordedTake(job, recorder, window, &extras).Ok, c.Samples > 0);
    EXPECT_EQ(recorder.Samples.size(), c.Samples);
    EXPECT_EQ(recorder.Mode, RecorderMode::Playback);
    EXPECT_EQ(window.OpenLine.substr(0, c.Line.size()), c.Line) << window.OpenLine;
  }
}

}  // namespace
}  // namespace telvane
