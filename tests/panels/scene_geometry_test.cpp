/*
 * Checks how BuildSceneGeometry turns a tracking sample and the shown devices into marks,
 * triangles and spheres, and how the trail helpers keep recent positions. The same SceneMemory is
 * passed to each build, so a device that loses tracking keeps its last seen place, faded, while
 * one never tracked is left out. LiveTrails grows frame by frame against a clock, while
 * RecordedTrails reads a stored run of samples back from a cursor.
 */
#include "panels/scene_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "panels/device_colours.h"
#include "panels/scene_trails.h"

namespace telvane {

namespace {

// Linear search by name; nullptr when no mark has it, which the tests use to tell that a device
// was not drawn.
const SceneMark* FindMark(const SceneGeometry& g, const char* name) {
  const auto it = std::find_if(g.Marks.begin(), g.Marks.end(),
                               [&](const SceneMark& m) { return m.Name == name; });
  return it == g.Marks.end() ? nullptr : &*it;
}

// Head sample at p with no rotation; only position tracking is flagged, or nothing when tracked is
// false.
TrackingSample HeadAt(ovrVector3f p, bool tracked) {
  TrackingSample sample{};
  sample.TrackingState.HeadPose.ThePose = {{0, 0, 0, 1}, p};
  sample.TrackingState.StatusFlags = tracked ? ovrStatus_PositionTracked : 0u;
  return sample;
}

// An untracked tracker still has a valid orientation, so only the missing position decides that it
// is lost.
DeviceRow Tracker(const char* name, const char* role, ovrVector3f p, bool tracked) {
  DeviceRow row;
  row.Name = name;
  row.RoleOrPath = role;
  row.Location.Pose = {{0, 0, 0, 1}, p};
  row.Location.Flags = tracked ? kDeviceLocated : kDeviceOrientationValid;
  return row;
}

}  // namespace

TEST(SceneGeometry, LostDevicesStayFadedWhereLastSeenAndUnseenOnesAreNotDrawn) {
  SceneMemory memory;
  SceneGeometry g;
  DevicesShown devices;
  devices.Trackers = {Tracker("Waist tracker", "waist", {0, 1, 0}, true),
                      Tracker("Spare", "", {5, 5, 5}, false)};

  // The head sample carries a position but no tracked flag, so with nothing remembered there is no
  // head mark.
  TrackingSample never = HeadAt({9, 9, 9}, false);
  SceneInput input;
  input.Sample = &never;
  input.Devices = &devices;
  BuildSceneGeometry(input, memory, g);
  EXPECT_EQ(FindMark(g, "Head"), nullptr) << "never tracked";
  EXPECT_EQ(FindMark(g, "Spare"), nullptr) << "never tracked";
  const SceneMark* waist = FindMark(g, "Waist tracker");
  ASSERT_NE(waist, nullptr);
  EXPECT_TRUE(waist->Tracked);
  EXPECT_TRUE(waist->Labelled);
  EXPECT_EQ(waist->Colour, TrackerColour("waist", 0));

  TrackingSample seen = HeadAt({1, 1.7f, 2}, true);
  input.Sample = &seen;
  BuildSceneGeometry(input, memory, g);
  const std::size_t trackedTriangles = g.Triangles.size();

  // Head and waist now report new positions without tracking; their marks must stay at the last
  // tracked ones, head (1, 1.7, 2) and waist (0, 1, 0).
  TrackingSample lost = HeadAt({4, 4, 4}, false);
  devices.Trackers[0] = Tracker("Waist tracker", "waist", {7, 7, 7}, false);
  input.Sample = &lost;
  BuildSceneGeometry(input, memory, g);
  const SceneMark* head = FindMark(g, "Head");
  ASSERT_NE(head, nullptr);
  EXPECT_FALSE(head->Tracked);
  EXPECT_FLOAT_EQ(head->Position.x, 1.0f);
  EXPECT_FLOAT_EQ(head->Position.z, 2.0f);
  waist = FindMark(g, "Waist tracker");
  ASSERT_NE(waist, nullptr);
  EXPECT_FALSE(waist->Tracked);
  EXPECT_FLOAT_EQ(waist->Position.y, 1.0f);
  // The same shapes, faded: every triangle is translucent now.
  EXPECT_EQ(g.Triangles.size(), trackedTriangles);
  // The top byte of each vertex colour is taken as alpha; below 0xFF means translucent.
  for (const SceneVertex& v : g.Triangles) EXPECT_LT(v.Colour >> 24, 0xFFu);
}

TEST(SceneGeometry, HandJointsAreSpheresOfTheirRadiusJoinedByBones) {
  SceneMemory memory;
  SceneGeometry g;
  DevicesShown devices;
  devices.HandsOffered = true;
  devices.Hands[1].Active = true;
  // Every joint of the active second hand is located with radius 0.01, spaced 1 cm along -z; the
  // zeroed sample leaves the head untracked, so the spheres are exactly the joints.
  for (int j = 0; j < kHandJointCount; ++j) {
    DeviceLocation& l = devices.Hands[1].Joints[j];
    l.Flags = kDeviceLocated;
    l.Pose = {{0, 0, 0, 1}, {0.3f, 1.0f, -0.01f * static_cast<float>(j)}};
    l.Radius = 0.01f;
  }
  TrackingSample sample{};
  SceneInput input;
  input.Sample = &sample;
  input.Devices = &devices;
  BuildSceneGeometry(input, memory, g);
  ASSERT_EQ(g.Spheres.size(), static_cast<std::size_t>(kHandJointCount));
  for (const SceneVertex& v : g.Spheres) {
    EXPECT_FLOAT_EQ(v.Radius, 0.01f);
    EXPECT_EQ(v.Colour, HandColour(1));
  }
}

TEST(SceneTrails, LiveTrailsKeepTheLastSecondsOfTrackedDevices) {
  LiveTrails trails;
  SceneMark head{"Head", kHeadColour, {0, 1, 0}, true, false, true};
  const SceneMark sensor{"Sensor 0", kRoomSensorColour, {1, 2, 3}, true, false, false};
  // Frames are 0.125 s apart, 8 a second; the head moves 1 m in x per frame and is untracked at
  // frame 50.
  for (int frame = 0; frame <= 100; ++frame) {
    head.Position.x = static_cast<float>(frame);
    head.Tracked = frame != 50;
    const SceneMark marks[] = {head, sensor};
    FollowLiveTrails(trails, marks, frame * 0.125, 2.5f);
  }
  std::vector<SceneTrail> lines;
  LiveTrailLines(trails, lines);
  // Only the head yields a line, though the sensor is tracked in every frame.
  ASSERT_EQ(lines.size(), 1u) << "sensors leave no trail";
  // Frames 80 to 100: 2.5 s at 8 frames a second.
  ASSERT_EQ(lines[0].Points.size(), 21u);
  EXPECT_FLOAT_EQ(lines[0].Points.front().x, 80.0f);
  EXPECT_FLOAT_EQ(lines[0].Points.back().x, 100.0f);

  // A clock that goes back (another recording played) starts afresh.
  const SceneMark marks[] = {head};
  // 1.0 s is earlier than the last time of 12.5 s.
  FollowLiveTrails(trails, marks, 1.0, 2.5f);
  LiveTrailLines(trails, lines);
  EXPECT_TRUE(lines.empty());
}

TEST(SceneTrails, RecordedTrailsEndAtTheCursorAndSkipUntrackedSamples) {
  std::vector<TrackingSample> samples(900);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = HeadAt({static_cast<float>(i), 1.6f, 0.0f}, i != 590);
    samples[i].Time = static_cast<float>(i) / 8.0f;
  }
  std::vector<SceneTrail> trails;
  // The cursor 600 is a sample index at 75 s; the 2 s window reaches back 16 samples to sample
  // 584.
  RecordedTrails(samples, nullptr, 600, 2.0f, trails);
  ASSERT_EQ(trails.size(), 1u);
  EXPECT_EQ(trails[0].Colour, kHeadColour);
  // Samples 584 to 600 (2 s at 8 a second) but the untracked one.
  EXPECT_EQ(trails[0].Points.size(), 16u);
  EXPECT_FLOAT_EQ(trails[0].Points.front().x, 584.0f);
  EXPECT_FLOAT_EQ(trails[0].Points.back().x, 600.0f);

  // A window of zero seconds, or no samples at all, yields no trail.
  RecordedTrails(samples, nullptr, 600, 0.0f, trails);
  EXPECT_TRUE(trails.empty());
  RecordedTrails({}, nullptr, 0, 5.0f, trails);
  EXPECT_TRUE(trails.empty());
}

}  // namespace telvane
