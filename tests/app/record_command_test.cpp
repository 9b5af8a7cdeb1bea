#include "app/commands/record_command.h"

#include <gtest/gtest.h>

#include <atomic>

#include "takes/take_file.h"
#include "tests/support/temp_folder.h"

namespace telvane {

// The take holds exactly the grid's points from 0 to the one at --seconds,
// each at k / rate, with its timing, and states its rate and clock origin.
TEST(RecordCommand, TakesEveryGridPointUpToTheLastSecond) {
  TempFolder folder("telvane-record");
  CommandLine line;
  line.Command = CommandKind::Record;
  line.Rate = 250.0;
  line.Seconds = 0.2;
  line.OutPath = folder / "take.telvane";
  const std::atomic<bool> stop{false};
  ASSERT_EQ(RecordTake(line, stop), 0);

  Take take;
  const TakeReadResult read = ReadTake(line.OutPath, take);
  ASSERT_TRUE(read.Ok) << read.Error;
  ASSERT_EQ(take.Samples.size(), 51u);
  ASSERT_EQ(take.Timing.size(), 51u);
  EXPECT_EQ(take.Info.CaptureRate, 250.0);
  ASSERT_TRUE(take.Info.ClockOrigin);
  for (std::size_t k = 0; k < take.Samples.size(); ++k) {
    const double grid = static_cast<double>(k) / 250.0;
    EXPECT_EQ(take.Samples[k].Time, static_cast<float>(grid)) << k;
    EXPECT_EQ(take.Timing[k].RuntimeTime, *take.Info.ClockOrigin + grid) << k;
    EXPECT_EQ(take.Samples[k].TrackingState.HeadPose.TimeInSeconds, take.Timing[k].RuntimeTime);
    EXPECT_EQ(take.Timing[k].Flags & kSampleGap, 0u) << k;
  }
}

}  // namespace telvane
