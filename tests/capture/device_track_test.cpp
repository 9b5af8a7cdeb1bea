// The recording's table of extra devices and their per-sample states.
#include "capture/device_track.h"

#include <gtest/gtest.h>

#include <cstring>

#include "capture/device_rates.h"
#include "capture/device_text.h"

namespace telvane {
namespace {

// Builds one frame of readings: each named tracker gets role waist, is located, and has x set to
// its 1-based place in the list. hands makes both hands active and gaze adds gaze.
DeviceReadings Readings(std::initializer_list<const char*> trackers, bool hands = false,
                        bool gaze = false) {
  DeviceReadings readings{};
  for (const char* name : trackers) {
    // Count is incremented after indexing, so names fill slots 0, 1, and so on.
    DeviceReading& reading = readings.Devices[readings.Count++];
    // Copying at most size-1 bytes leaves the value-initialised last byte zero, so the name stays
    // terminated.
    std::strncpy(reading.Name, name, sizeof reading.Name - 1);
    std::strncpy(reading.Role, "waist", sizeof reading.Role - 1);
    reading.Location.Flags = kDeviceLocated;
    reading.Location.Pose.Position.x = static_cast<float>(readings.Count);
  }
  readings.HasHands = hands;
  readings.Hands[0].Active = hands;
  readings.Hands[1].Active = hands;
  readings.HasGaze = gaze;
  return readings;
}

TEST(DeviceTrack, EachDeviceIsListedOnceAndMissingOnesLeaveGaps) {
  DeviceTrack track;
  // A device gets an index on first sight and keeps it. Frame 2 adds C, then the 52 hand joints,
  // then the gaze entry after all trackers seen so far.
  AppendDeviceFrame(track, Readings({"A", "B"}));
  AppendDeviceFrame(track, Readings({"B"}));  // A gone for a sample
  AppendDeviceFrame(track, Readings({"C", "A"}, true, true));
  AppendDeviceFrame(track, Readings({}));
  ASSERT_EQ(FrameCount(track), 4u);
  ASSERT_EQ(track.Devices.size(), 3u + 52u + 1u);
  EXPECT_EQ(track.Devices[0].Name, "A");
  EXPECT_EQ(track.Devices[1].Name, "B");
  EXPECT_EQ(track.Devices[2].Name, "C");
  EXPECT_EQ(track.Devices[3].Name, "left hand palm");
  EXPECT_EQ(track.Devices[3].Kind, DeviceKind::HandJoint);
  // Left hand joints take indexes 3 to 28, so the right palm falls at 3 + 26 = 29.
  EXPECT_EQ(track.Devices[29].Name, "right hand palm");
  EXPECT_EQ(track.Devices[29].Hand, 1);
  EXPECT_EQ(track.Devices.back().Kind, DeviceKind::Gaze);

  const auto devicesOf = [&](std::size_t frame) {
    std::vector<uint32_t> devices;
    for (const DeviceState& state : FrameStates(track, frame)) devices.push_back(state.Device);
    return devices;
  };
  // A frame lists only the devices present in it, by their table index.
  EXPECT_EQ(devicesOf(0), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(devicesOf(1), (std::vector<uint32_t>{1}));
  EXPECT_EQ(devicesOf(2).size(), 2u + 52u + 1u);
  // States follow reading order: C, then A, which keeps its index 0.
  EXPECT_EQ(devicesOf(2)[1], 0u);  // A keeps its index
  EXPECT_TRUE(devicesOf(3).empty());
  // A frame index past the end yields no states rather than an error.
  EXPECT_TRUE(devicesOf(4).empty());  // past the frames
}

TEST(DeviceTrack, SameNameOtherRoleOrPathIsAnotherDevice) {
  DeviceTrack track;
  DeviceReadings readings = Readings({"Tracker", "Tracker"});
  // Same name and role, but a different Path, makes a second device.
  std::strcpy(readings.Devices[1].Path, "/user/vive_tracker_htcx/role/left_foot");
  AppendDeviceFrame(track, readings);
  EXPECT_EQ(track.Devices.size(), 2u);
}

TEST(DeviceTrack, ACopyFollowsTheOriginalFrameByFrame) {
  DeviceTrack source;
  DeviceTrack copy;
  AppendDeviceFrame(source, Readings({"A"}));
  // CopyNewFrames copies only the frames the copy lacks, and the table with them.
  CopyNewFrames(copy, source);
  AppendDeviceFrame(source, Readings({"B", "A"}, true));
  AppendDeviceFrame(source, Readings({"A"}));
  CopyNewFrames(copy, source);
  // A second call with nothing new adds no frames.
  CopyNewFrames(copy, source);  // nothing new: nothing added
  ASSERT_EQ(FrameCount(copy), FrameCount(source));
  ASSERT_EQ(copy.Devices.size(), source.Devices.size());
  for (std::size_t i = 0; i < FrameCount(source); ++i) {
    ASSERT_EQ(FrameStates(copy, i).size(), FrameStates(source, i).size());
  }
  // The copy goes on from where it is, with the same indexes.
  AppendDeviceFrame(copy, Readings({}, true));
  AppendDeviceFrame(source, Readings({}, true));
  EXPECT_EQ(copy.Devices.size(), source.Devices.size());
  EXPECT_EQ(FrameStates(copy, 3)[0].Device, FrameStates(source, 3)[0].Device);
}

// MostLeftOut keeps the largest LeftOut seen over all frames, here 5 and not the later 2.
TEST(DeviceTrack, KeepsTheMostDevicesLeftOut) {
  DeviceTrack track;
  DeviceReadings readings = Readings({"A"});
  readings.LeftOut = 5;
  AppendDeviceFrame(track, readings);
  readings.LeftOut = 2;
  AppendDeviceFrame(track, readings);
  EXPECT_EQ(track.MostLeftOut, 5u);
}

TEST(DeviceRates, CountOnlyChangesOfPoseWithinTheLastSecond) {
  DeviceRateMeter meter;
  DeviceRates rates;
  DeviceReadings readings = Readings({"A", "B"});
  // 500 samples at 250 Hz span 2 s. Device A moves every sample, about 250 changes per second, and
  // B every fifth, about 50.
  for (int i = 0; i < 500; ++i) {
    const double seconds = i / 250.0;
    readings.Devices[0].Location.Pose.Position.y = static_cast<float>(i);      // every sample
    readings.Devices[1].Location.Pose.Position.y = static_cast<float>(i / 5);  // every fifth
    MeterDevices(meter, readings, seconds, rates);
  }
  EXPECT_NEAR(rates.Trackers[0], 250.0f, 1.0f);
  EXPECT_NEAR(rates.Trackers[1], 50.0f, 1.0f);
  // A device that stops moving drops to 0 within a second.
  for (int i = 500; i < 800; ++i) MeterDevices(meter, readings, i / 250.0, rates);
  EXPECT_EQ(rates.Trackers[0], 0.0f);
}

TEST(SafeDeviceText, EscapesWhatIsNotPrintableUtf8) {
  struct Case {
    std::string In;
    std::string Out;
  };
  // Valid, printable UTF-8 is kept. Control characters become \n, \t or \r, or \xHH otherwise. A
  // backslash is doubled, and every byte of an invalid, truncated, overlong, surrogate or C1
  // sequence becomes \xHH.
  const Case cases[] = {
      {"Waist tracker", "Waist tracker"},
      {"Fu\xc3\x9f links", "Fu\xc3\x9f links"},                 // valid UTF-8 stays
      {"\xe2\x9c\x8b hand", "\xe2\x9c\x8b hand"},               // three bytes
      {"line\nbreak\ttab\r", "line\\nbreak\\ttab\\r"},          // controls
      {std::string("nul\0in", 6), "nul\\x00in"},                // a NUL inside
      {"back\\slash", "back\\\\slash"},                         // the escape character itself
      {"bad \xff\xfe", "bad \\xff\\xfe"},                       // not UTF-8
      {"cut \xc3", "cut \\xc3"},                                // a sequence cut short
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},             // an overlong form
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},  // a surrogate
      {"c1 \xc2\x85", "c1 \\xc2\\x85"},                         // a C1 control
      {"del \x7f", "del \\x7f"},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeDeviceText(c.In), c.Out) << c.In;
}

}  // namespace
}  // namespace telvane
