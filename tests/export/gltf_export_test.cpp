// The glTF export read back with tinygltf, compared byte for byte with small
// fixtures, and its choice of keys.
#include "export/gltf_export.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <locale>
#include <map>
#include <numbers>
#include <vector>

#include "export/gltf_keys.h"
#include "records/hand_joints.h"
#include "tests/export/device_takes.h"
#include "tests/export/gltf_test_takes.h"

namespace telvane {

namespace {

using namespace gltf_test;

// Fixture names are relative to the fixtures folder set at build time.
std::string FixturePath(const std::string& name) {
  return std::string(TELVANE_FIXTURES_DIR) + "/" + name;
}

::testing::AssertionResult Load(const std::string& path, tinygltf::Model& model) {
  // Any tinygltf warning fails the load just as an error does, so a file that parses but is only
  // tolerated by the reader still fails.
  tinygltf::TinyGLTF loader;
  std::string error, warning;
  if (!loader.LoadBinaryFromFile(&model, &error, &warning, path)) {
    return ::testing::AssertionFailure() << "tinygltf: " << error;
  }
  if (!warning.empty()) return ::testing::AssertionFailure() << "tinygltf warns: " << warning;
  return ::testing::AssertionSuccess();
}

// Copies an accessor's floats out of its buffer. The count is the element count times the
// components per element (1 for SCALAR, 3 for VEC3, 4 for VEC4), read from the view's offset plus
// the accessor's offset. The data is read as tightly packed, and a range running past the buffer's
// end is reported.
std::vector<float> Floats(const tinygltf::Model& model, int index) {
  const tinygltf::Accessor& accessor = model.accessors.at(index);
  EXPECT_EQ(accessor.componentType, TINYGLTF_COMPONENT_TYPE_FLOAT);
  const tinygltf::BufferView& view = model.bufferViews.at(accessor.bufferView);
  const tinygltf::Buffer& buffer = model.buffers.at(view.buffer);
  std::vector<float> values(accessor.count * tinygltf::GetNumComponentsInType(accessor.type));
  const size_t begin = view.byteOffset + accessor.byteOffset;
  EXPECT_LE(begin + values.size() * sizeof(float), buffer.data.size());
  std::memcpy(values.data(), buffer.data.data() + begin, values.size() * sizeof(float));
  return values;
}

// Returns the index of the first node with that name, or -1 when none has it.
int NodeNamed(const tinygltf::Model& model, const std::string& name) {
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    if (model.nodes[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// A node's keys as the file holds them: times, then translations and
// rotations, flattened.
struct NodeKeys {
  std::vector<float> Times;
  std::vector<float> Translations;
  std::vector<float> Rotations;
  int Channels = 0;
};

// Gathers every channel that targets the node, across all animations. Each must use LINEAR
// interpolation, and all must share one time list. With both a translation and a rotation channel,
// Channels ends at 2.
NodeKeys KeysOf(const tinygltf::Model& model, int node) {
  NodeKeys keys;
  for (const tinygltf::Animation& animation : model.animations) {
    for (const tinygltf::AnimationChannel& channel : animation.channels) {
      if (channel.target_node != node) continue;
      ++keys.Channels;
      const tinygltf::AnimationSampler& sampler = animation.samplers.at(channel.sampler);
      EXPECT_EQ(sampler.interpolation, "LINEAR");
      const std::vector<float> times = Floats(model, sampler.input);
      if (!keys.Times.empty()) {
        EXPECT_EQ(times, keys.Times);
      }
      keys.Times = times;
      if (channel.target_path == "translation") keys.Translations = Floats(model, sampler.output);
      if (channel.target_path == "rotation") keys.Rotations = Floats(model, sampler.output);
    }
  }
  return keys;
}

// What a node's keys must hold: the given samples' times from the origin and
// their poses, component for component.
NodeKeys Expected(const std::vector<TrackingSample>& take, const std::vector<size_t>& samples,
                  const ovrPosef& (*pose)(const TrackingSample&)) {
  // Times come from KeyTime with sample 0's time as the origin, so they count from the take's
  // start. A node with no qualifying sample expects no channels, while any key at all expects
  // translation and rotation.
  NodeKeys keys;
  for (size_t k : samples) {
    keys.Times.push_back(KeyTime(take[k].Time, take[0].Time));
    const ovrPosef& p = pose(take[k]);
    keys.Translations.insert(keys.Translations.end(), {p.Position.x, p.Position.y, p.Position.z});
    keys.Rotations.insert(keys.Rotations.end(),
                          {p.Orientation.x, p.Orientation.y, p.Orientation.z, p.Orientation.w});
  }
  keys.Channels = samples.empty() ? 0 : 2;
  return keys;
}

// Pose pickers handed to Expected: the left hand, the head and the first sensor.
const ovrPosef& LeftPose(const TrackingSample& s) { return s.TrackingState.HandPoses[0].ThePose; }
const ovrPosef& HeadPose(const TrackingSample& s) { return s.TrackingState.HeadPose.ThePose; }
const ovrPosef& SensorPose(const TrackingSample& s) { return s.TrackerPoses[0].Pose; }

// Rotates v by q in (x, y, z, w) order as v + w t + u × t, where t = 2 (u × v) and u is q's vector
// part. q is a node's rotation as read back, so it must hold four values.
std::array<double, 3> Rotate(const std::vector<double>& q, std::array<double, 3> v) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const std::array<double, 3> t = {2 * (y * v[2] - z * v[1]), 2 * (z * v[0] - x * v[2]),
                                   2 * (x * v[1] - y * v[0])};
  return {v[0] + w * t[0] + (y * t[2] - z * t[1]), v[1] + w * t[1] + (z * t[0] - x * t[2]),
          v[2] + w * t[2] + (x * t[1] - y * t[0])};
}

// Adds nothing to GltfFileTest; the tests below use its PathOf, ReadFile, Headset and folder_.
class GltfExportTest : public GltfFileTest {};

// Whole files compared byte for byte: the empty take, the small take, and the small take with
// markers. DroppedKeys is checked alongside: 10 for the small take, 0 for the empty one.
TEST_F(GltfExportTest, ExportsEqualTheirFixtures) {
  struct Case {
    const char* Name;
    std::vector<TrackingSample> Take;
    uint64_t DroppedKeys;
    std::vector<TakeMarker> Markers;
  };
  const Case cases[] = {
      {"gltf_empty.glb", {}, 0, {}},
      {"gltf_small_take.glb", SmallTake(), 10, {}},
      // Only the animation's extras differ from the take without markers.
      {"gltf_small_take_markers.glb", SmallTake(), 10, SmallTakeMarkers()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = PathOf(c.Name);
    const Result<Exported> result = ExportGltf(c.Take, Headset(), path, nullptr, c.Markers);
    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(result.Value.DroppedKeys, c.DroppedKeys);
    EXPECT_EQ(ReadFile(path), ReadFile(FixturePath(c.Name)));
  }
}

// The JSON keeps its decimal points in a process whose locale writes commas.
TEST_F(GltfExportTest, MarkersAreInTheAnimationsExtrasOnTheKeysClock) {
  // Each marker's time must equal its take time minus the first sample's time, to within 1e-9, and
  // its name must equal the cleaned form of the name given.
  const std::string path = PathOf("markers.glb");
  const std::vector<TrackingSample> take = SmallTake();
  ASSERT_TRUE(ExportGltf(take, Headset(), path, nullptr, SmallTakeMarkers()).Ok);
  tinygltf::Model model;
  ASSERT_TRUE(Load(path, model));
  ASSERT_EQ(model.animations.size(), 1u);
  const tinygltf::Value& markers = model.animations[0].extras.Get("markers");
  const std::vector<TakeMarker> expected = SmallTakeMarkers();
  ASSERT_TRUE(markers.IsArray());
  ASSERT_EQ(markers.ArrayLen(), expected.size());
  // The origin is the first sample's time, the same origin the node keys count from.
  const double origin = static_cast<double>(take.front().Time);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const tinygltf::Value& marker = markers.Get(static_cast<int>(i));
    EXPECT_NEAR(marker.Get("time").GetNumberAsDouble(), expected[i].Time - origin, 1e-9);
    EXPECT_EQ(marker.Get("name").Get<std::string>(), CleanMarkerName(expected[i].Name));
  }
}

TEST_F(GltfExportTest, TheFileIgnoresTheProcessLocale) {
  // The C locale is switched first, so the test is skipped cleanly when the German locale is
  // missing.
  if (std::setlocale(LC_ALL, "de_DE.utf8") == nullptr) {
    GTEST_SKIP() << "the locale de_DE.utf8 is not installed (scripts/install-deps.sh)";
  }
  // Both the C and the C++ global locales write commas while the export runs. Both are restored
  // before any assertion, so a failure cannot leave the locale changed for later tests. The bytes
  // must still equal the fixture written under the C locale.
  const std::locale previous = std::locale::global(std::locale("de_DE.utf8"));
  const std::string path = PathOf("comma.glb");
  const Result<Exported> result = ExportGltf(SmallTake(), Headset(), path, nullptr);
  std::locale::global(previous);
  std::setlocale(LC_ALL, "C");
  ASSERT_TRUE(result.Ok) << result.Error;
  EXPECT_EQ(ReadFile(path), ReadFile(FixturePath("gltf_small_take.glb")));
}

// Reads the small take back and checks each node's keys against the samples expected to qualify.
// Right is expected to have none.
TEST_F(GltfExportTest, KeysCarryThePosesOfTheSamplesThatQualify) {
  const std::vector<TrackingSample> take = SmallTake();
  const std::string path = PathOf("take.glb");
  ASSERT_TRUE(ExportGltf(take, Headset(), path, nullptr).Ok);
  tinygltf::Model model;
  ASSERT_TRUE(Load(path, model));

  ASSERT_EQ(model.animations.size(), 1u);
  // Left loses the repeated time; the head also its NaN sample; the sensor
  // its infinite one.
  const std::map<std::string, NodeKeys> expected = {
      {"Left", Expected(take, {0, 1, 3, 4}, LeftPose)},
      {"Head", Expected(take, {0, 1, 4}, HeadPose)},
      {"Sensor0", Expected(take, {0, 1, 3}, SensorPose)},
      {"Right", NodeKeys{}}};
  // Keys are compared exactly: the floats written are read back unchanged, so no tolerance is
  // needed.
  for (const auto& [name, keys] : expected) {
    SCOPED_TRACE(name);
    const int node = NodeNamed(model, name);
    ASSERT_GE(node, 0);
    const NodeKeys got = KeysOf(model, node);
    EXPECT_EQ(got.Channels, keys.Channels);
    EXPECT_EQ(got.Times, keys.Times);
    EXPECT_EQ(got.Translations, keys.Translations);
    EXPECT_EQ(got.Rotations, keys.Rotations);
    // A node's static translation and rotation must equal its first key, that is, the first three
    // and first four keyed values.
    if (!keys.Times.empty()) {
      // Nodes rest at their first key.
      EXPECT_EQ(model.nodes[node].translation,
                std::vector<double>(keys.Translations.begin(), keys.Translations.begin() + 3));
      EXPECT_EQ(model.nodes[node].rotation,
                std::vector<double>(keys.Rotations.begin(), keys.Rotations.begin() + 4));
    }
  }
  // The never-captured right hand has no key: it stands at the origin.
  const tinygltf::Node& right = model.nodes[NodeNamed(model, "Right")];
  // A node never keyed gets the identity pose: zero translation and the unit quaternion (0, 0, 0,
  // 1).
  EXPECT_EQ(right.translation, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(right.rotation, (std::vector<double>{0, 0, 0, 1}));
}

TEST_F(GltfExportTest, NodesAndCamerasMirrorTheColladaScene) {
  const std::vector<TrackingSample> take = SmallTake();
  const std::string path = PathOf("scene.glb");
  ASSERT_TRUE(ExportGltf(take, Headset(), path, nullptr).Ok);
  tinygltf::Model model;
  ASSERT_TRUE(Load(path, model));

  ASSERT_EQ(model.scenes.size(), 1u);
  std::vector<std::string> roots;
  // The scene's root nodes must appear in this order: the two hands, then the head, then each
  // sensor.
  for (int node : model.scenes[0].nodes) roots.push_back(model.nodes.at(node).name);
  EXPECT_EQ(roots, (std::vector<std::string>{"Left", "Right", "Head", "Sensor0"}));

  const tinygltf::Node& head = model.nodes[NodeNamed(model, "Head")];
  ASSERT_GE(head.camera, 0);
  const tinygltf::Camera& headCamera = model.cameras[head.camera];
  EXPECT_EQ(headCamera.name, "Head-camera");
  EXPECT_EQ(headCamera.type, "perspective");
  // The vertical field is the sum of two half-angles whose tangents are 1.2 and 1.0.
  EXPECT_DOUBLE_EQ(headCamera.perspective.yfov, std::atan(double{1.2f}) + std::atan(1.0));
  // The aspect ratio is the sum of the horizontal tangents, 2.0, over the sum of the vertical
  // ones, 2.2 = 1.2 + 1.0.
  EXPECT_NEAR(headCamera.perspective.aspectRatio, 2.0 / 2.2, 1e-7);
  EXPECT_DOUBLE_EQ(headCamera.perspective.znear, 0.01);
  EXPECT_DOUBLE_EQ(headCamera.perspective.zfar, 100.0);

  const tinygltf::Node& sensor = model.nodes[NodeNamed(model, "Sensor0")];
  ASSERT_EQ(sensor.children.size(), 1u);
  const tinygltf::Node& inner = model.nodes.at(sensor.children[0]);
  EXPECT_EQ(inner.name, "Sensor0-inner");
  ASSERT_GE(inner.camera, 0);
  const tinygltf::Camera& sensorCamera = model.cameras[inner.camera];
  EXPECT_EQ(sensorCamera.name, "Sensor0-camera");
  // The sensor camera spans 1.3 rad vertically. Its aspect is the ratio of half-angle tangents for
  // 1.745 rad across and 1.3 rad up, and it clips at 0.4 and 2.5.
  EXPECT_NEAR(sensorCamera.perspective.yfov, 1.3, 1e-7);
  EXPECT_NEAR(sensorCamera.perspective.aspectRatio, std::tan(1.745 / 2) / std::tan(1.3 / 2), 1e-6);
  EXPECT_NEAR(sensorCamera.perspective.znear, 0.4, 1e-7);
  EXPECT_NEAR(sensorCamera.perspective.zfar, 2.5, 1e-7);

  // The camera looks along its node's -z; through the holder that is the
  // sensor's +z, the way its wedge opens.
  const std::array<double, 3> camera = Rotate(sensor.rotation, Rotate(inner.rotation, {0, 0, -1}));
  const std::array<double, 3> wedge = Rotate(sensor.rotation, {0, 0, 1});
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(camera[axis], wedge[axis], 1e-12);
}

TEST_F(GltfExportTest, CamerasReadersWouldRejectAreLeftOut) {
  // Only the second sample sets the sensor count, to 3, while the descriptions are filled on the
  // first. The zeroed headset description gives the head no camera either.
  std::vector<TrackingSample> take(2, TrackingSample{});
  take[1].Time = 1;
  take[1].TrackerCount = 3;
  take[0].TrackerDescs[0] = {1.5f, 1.0f, 0.5f, 0.5f};  // far not beyond near
  take[0].TrackerDescs[1] = {kNaN, 1.0f, 0.1f, 3.0f};
  take[0].TrackerDescs[2] = {1.5f, 1.0f, 0.1f, 3.0f};
  const std::string path = PathOf("cameras.glb");
  ASSERT_TRUE(ExportGltf(take, ovrHmdDesc{}, path, nullptr).Ok);
  tinygltf::Model model;
  ASSERT_TRUE(Load(path, model));

  std::vector<std::string> names;
  for (const tinygltf::Camera& camera : model.cameras) names.push_back(camera.name);
  // Only the third sensor's description is usable. The first has far equal to near and the second
  // a NaN, so their inner nodes stay but carry no camera.
  EXPECT_EQ(names, std::vector<std::string>{"Sensor2-camera"});
  EXPECT_EQ(model.nodes[NodeNamed(model, "Head")].camera, -1);
  EXPECT_EQ(model.nodes[NodeNamed(model, "Sensor0-inner")].camera, -1);
  EXPECT_EQ(model.nodes[NodeNamed(model, "Sensor1-inner")].camera, -1);
}

TEST_F(GltfExportTest, AnUnwritableDestinationIsReportedAndCreatesNothing) {
  // The folder does not exist, so opening fails with the ENOENT text and nothing appears at the
  // path.
  const std::string path = PathOf("missing-folder/take.glb");
  const Result<Exported> result = ExportGltf(SmallTake(), Headset(), path, nullptr);
  EXPECT_FALSE(result.Ok);
  EXPECT_EQ(result.Error, "No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(GltfExportTest, ProgressReachesTheSampleCountAndCancelLeavesNoFile) {
  // Long enough for several progress steps.
  const std::vector<TrackingSample> take(3 * kSamplesPerControlCheck + 5, SmallTake()[0]);
  const std::string path = PathOf("progress.glb");
  ExportControl control;
  const Result<Exported> done = ExportGltf(take, Headset(), path, &control);
  ASSERT_TRUE(done.Ok) << done.Error;
  EXPECT_EQ(done.Value.Samples, take.size());
  EXPECT_EQ(control.SamplesDone.load(), take.size());

  const std::string cancelled = PathOf("cancelled.glb");
  ExportControl stop;
  // With Cancel set before the call, the second export stops. The folder must then hold one entry,
  // the finished progress.glb, and no cancelled.glb or temporary file.
  stop.Cancel = true;
  const Result<Exported> result = ExportGltf(take, Headset(), cancelled, &stop);
  EXPECT_FALSE(result.Ok);
  EXPECT_TRUE(result.Cancelled);
  EXPECT_EQ(result.Error, kCancelledReason);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path), {}), 1)
      << "only progress.glb";
}

TEST_F(GltfExportTest, ExportingOverAFileReplacesIt) {
  const std::string path = PathOf("again.glb");
  { std::ofstream(path) << std::string(1 << 20, 'x'); }
  ASSERT_TRUE(ExportGltf({}, Headset(), path, nullptr).Ok);
  EXPECT_EQ(ReadFile(path), ReadFile(FixturePath("gltf_empty.glb")));
}

// Which samples key a node: one table of takes, each a list of (time, pose)
// for the left hand, with the keys that must survive.
TEST(GltfKeysTest, KeysNeedAUsablePoseAndATimeAfterThePreviousKey) {
  // The table checks these rules. A key needs a finite time later than the previous key and not
  // before the origin, and a finite, non-zero pose. For example, times 5, 4, 6 give origin 5: 4 is
  // dropped and 6 kept, so keys are 0 and 2. A dropped pose does not take up its time, so the next
  // sample at that time can still key.
  const ovrPosef good = Pose({1, 2, 3}, kGeneral);
  struct Step {
    float Time;
    ovrPosef Pose;
  };
  struct Case {
    const char* Name;
    std::vector<Step> Steps;
    std::vector<uint32_t> Keys;
  };
  const Case cases[] = {
      {"every sample", {{0, good}, {0.5f, good}, {1, good}}, {0, 1, 2}},
      {"repeated time", {{0, good}, {0, good}, {1, good}}, {0, 2}},
      {"time going back", {{0, good}, {2, good}, {1, good}, {3, good}}, {0, 1, 3}},
      {"before the first sample", {{5, good}, {4, good}, {6, good}}, {0, 2}},
      {"NaN time", {{0, good}, {kNaN, good}, {1, good}}, {0, 2}},
      {"infinite time", {{0, good}, {kInf, good}}, {0}},
      {"first time NaN: the clock counts from the next",
       {{kNaN, good}, {3, good}, {4, good}},
       {1, 2}},
      {"NaN position", {{0, Pose({kNaN, 0, 0}, kIdentity)}, {1, good}}, {1}},
      {"infinite position", {{0, good}, {1, Pose({0, -kInf, 0}, kIdentity)}}, {0}},
      {"NaN orientation", {{0, good}, {1, Pose({0, 0, 0}, {0, 0, kNaN, 1})}}, {0}},
      {"never captured (all zero)", {{0, ovrPosef{}}, {1, good}}, {1}},
      {"a dropped pose keeps its time free", {{0, good}, {1, ovrPosef{}}, {1, good}}, {0, 2}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each take holds only times and left-hand poses; every other field stays zeroed.
    std::vector<TrackingSample> take(c.Steps.size(), TrackingSample{});
    for (size_t k = 0; k < take.size(); ++k) {
      take[k].Time = c.Steps[k].Time;
      take[k].TrackingState.HandPoses[0].ThePose = c.Steps[k].Pose;
    }
    std::vector<KeyMask> masks;
    // SelectKeys fills one mask per sample. Bit 0 is read here as the left hand, where the steps
    // put their poses.
    ASSERT_TRUE(SelectKeys(take, 3, KeyTimeOrigin(take), nullptr, masks));
    std::vector<uint32_t> keys;
    for (uint32_t k = 0; k < masks.size(); ++k) {
      if (masks[k] & 1) keys.push_back(k);
      // The other nodes hold all-zero poses: never a key.
      EXPECT_EQ(masks[k] & ~1, 0);
    }
    EXPECT_EQ(keys, c.Keys);
  }
}

TEST(GltfKeysTest, ANodeWithoutKeysRestsAtItsFirstUsablePose) {
  // The head is all zero at sample 0 and NaN at sample 1, so sample 2 is its first usable pose.
  std::vector<TrackingSample> take(3, TrackingSample{});
  take[1].TrackingState.HeadPose.ThePose = Pose({kNaN, 1, 1}, kIdentity);
  take[2].TrackingState.HeadPose.ThePose = Pose({0.5f, 1.6f, 0}, kQuarterAboutY);
  const ovrPosef rest = RestPose(take, 2);
  // memcmp requires the rest pose to match bit for bit, not just by value.
  EXPECT_EQ(std::memcmp(&rest, &take[2].TrackingState.HeadPose.ThePose, sizeof rest), 0);
  // With only the first two samples no usable pose exists, so the rest pose is kIdentity.
  const ovrPosef none = RestPose(std::span(take).first(2), 2);
  EXPECT_EQ(std::memcmp(&none, &kIdentity, sizeof kIdentity), 0);
  EXPECT_EQ(none.Position.x, 0);
  EXPECT_EQ(none.Position.y, 0);
  EXPECT_EQ(none.Position.z, 0);
}

// A pose of the file: translation then rotation x, y, z, w.
struct FilePose {
  std::array<double, 3> T;
  std::array<double, 4> Q;
};

std::array<double, 3> RotateBy(const std::array<double, 4>& q, const std::array<double, 3>& v) {
  // v + 2 w (u x v) + 2 u x (u x v)
  const std::array<double, 3> u = {q[0], q[1], q[2]};
  const auto cross = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                 a[0] * b[1] - a[1] * b[0]};
  };
  // uv = u × v and uuv = u × (u × v), which feed the formula above.
  const std::array<double, 3> uv = cross(u, v);
  const std::array<double, 3> uuv = cross(u, uv);
  return {v[0] + 2 * (q[3] * uv[0] + uuv[0]), v[1] + 2 * (q[3] * uv[1] + uuv[1]),
          v[2] + 2 * (q[3] * uv[2] + uuv[2])};
}

// Places the child in the parent's frame. The translation is the parent's plus the child's
// translation rotated by the parent. The rotation is the Hamilton product parent × child, in (x,
// y, z, w) order.
FilePose Compose(const FilePose& parent, const FilePose& child) {
  const std::array<double, 3> moved = RotateBy(parent.Q, child.T);
  const auto& a = parent.Q;
  const auto& b = child.Q;
  return {{parent.T[0] + moved[0], parent.T[1] + moved[1], parent.T[2] + moved[2]},
          {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
           a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
           a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
           a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]}};
}

// The node's pose at the key of the sample's time.
FilePose KeyPose(const NodeKeys& keys, float time) {
  // Finds the key whose time equals the sample's key time exactly, which works because both come
  // from KeyTime on the same float. A missing time is reported and yields a zeroed pose.
  const size_t k = static_cast<size_t>(std::find(keys.Times.begin(), keys.Times.end(), time) -
                                       keys.Times.begin());
  EXPECT_LT(k, keys.Times.size()) << time;
  if (k >= keys.Times.size()) return {};
  return {{keys.Translations[3 * k], keys.Translations[3 * k + 1], keys.Translations[3 * k + 2]},
          {keys.Rotations[4 * k], keys.Rotations[4 * k + 1], keys.Rotations[4 * k + 2],
           keys.Rotations[4 * k + 3]}};
}

// Looks the device up by name among the states of that sample's frame. It returns null when the
// device was not listed in that frame.
const DeviceLocation* StateOf(const DeviceTake& take, size_t sample, const std::string& name) {
  for (const DeviceState& state : FrameStates(take.Devices, sample)) {
    if (take.Devices.Devices[state.Device].Name == name) return &state.Location;
  }
  return nullptr;
}

TEST(GltfExportDevices, EachDeviceIsAnAnimatedNodeAndEachHandAJointHierarchy) {
  TempFolder folder("telvane-gltf-devices");
  const std::string path = folder / "devices.glb";
  // A 120-sample full-body take with gaps cut in. Its times start at 0, which is why the key times
  // below use 0 as their origin.
  const DeviceTake take = FullBodyTake(120, true);
  const Result<Exported> result =
      ExportGltf(take.Samples, ovrHmdDesc{}, path, nullptr, {}, &take.Devices);
  ASSERT_TRUE(result.Ok) << result.Error;
  tinygltf::Model model;
  ASSERT_TRUE(Load(path, model));
  const std::vector<int>& roots = model.scenes.at(0).nodes;
  const auto isRoot = [&](int node) {
    return std::find(roots.begin(), roots.end(), node) != roots.end();
  };

  // A tracker: a node of the scene, keyed where it was listed, its gap kept.
  const int waist = NodeNamed(model, "Waist tracker");
  ASSERT_GE(waist, 0);
  EXPECT_TRUE(isRoot(waist));
  const NodeKeys waistKeys = KeysOf(model, waist);
  // The first tracker is missing at samples 20 to 39, so it keeps 120 − 20 = 100 keys. Key 19 is
  // sample 19, and key 20 jumps straight to sample 40.
  ASSERT_EQ(waistKeys.Times.size(), 100u);
  EXPECT_EQ(waistKeys.Times[19], KeyTime(take.Samples[19].Time, 0.0f));
  EXPECT_EQ(waistKeys.Times[20], KeyTime(take.Samples[40].Time, 0.0f));
  EXPECT_TRUE(isRoot(NodeNamed(model, "eye gaze")));
  // The gaze keys all 120 samples, so its sample-0 rotation, a rounding past unit length, is still
  // accepted.
  EXPECT_EQ(KeysOf(model, NodeNamed(model, "eye gaze")).Times.size(), 120u);

  // Each hand: a root, the wrist under it, the palm and the five first bones
  // under the wrist, each later bone under the one before it.
  for (int hand = 0; hand < 2; ++hand) {
    // Joint nodes are named with the hand's name, a space and the joint's name.
    const std::string prefix = std::string(kHandNames[hand]) + " ";
    const int root = NodeNamed(model, kHandNames[hand]);
    ASSERT_GE(root, 0);
    EXPECT_TRUE(isRoot(root));
    const int wrist = NodeNamed(model, prefix + "wrist");
    EXPECT_EQ(model.nodes[root].children, std::vector<int>{wrist});
    for (int joint = 0; joint < kHandJointCount; ++joint) {
      const int node = NodeNamed(model, prefix + kHandJointNames[joint]);
      ASSERT_GE(node, 0) << kHandJointNames[joint];
      const int parentJoint = kHandJointParents[joint];
      // A joint whose parent index is negative hangs directly from the hand's root node.
      const int parent =
          parentJoint < 0 ? root : NodeNamed(model, prefix + kHandJointNames[parentJoint]);
      const std::vector<int>& siblings = model.nodes[parent].children;
      EXPECT_NE(std::find(siblings.begin(), siblings.end(), node), siblings.end())
          << kHandJointNames[joint];
    }
    // The wrist holds exactly six children: the palm and the five first bones.
    EXPECT_EQ(model.nodes[wrist].children.size(), 6u);
  }
  // The right hand was gone from samples 50 to 59.
  EXPECT_EQ(KeysOf(model, NodeNamed(model, "right hand index_tip")).Times.size(), 110u);
  // A joint whose pose was unusable at sample 5 has no key there; nor has
  // the joint hanging from it, whose pose relative to it is unknown.
  EXPECT_EQ(KeysOf(model, NodeNamed(model, "left hand index_proximal")).Times.size(), 119u);
  EXPECT_EQ(KeysOf(model, NodeNamed(model, "left hand index_intermediate")).Times.size(), 119u);
  // The distal bone keeps all 120 keys, because its parent, the intermediate, was tracked at
  // sample 5, so the pose relative to it is known.
  EXPECT_EQ(KeysOf(model, NodeNamed(model, "left hand index_distal")).Times.size(), 120u);

  // Composed down the hierarchy, the keys give each joint's tracked pose.
  for (const size_t sample : {size_t{0}, size_t{70}}) {
    // Samples 0 and 70 lie outside the left index chain's gap. Starting from identity, each
    // joint's key is composed onto the one above it, from wrist to tip, and the result is compared
    // with that joint's tracked location.
    FilePose world{{0, 0, 0}, {0, 0, 0, 1}};
    for (const char* joint : {"wrist", "index_metacarpal", "index_proximal", "index_intermediate",
                              "index_distal", "index_tip"}) {
      const std::string name = std::string("left hand ") + joint;
      world = Compose(world, KeyPose(KeysOf(model, NodeNamed(model, name)),
                                     KeyTime(take.Samples[sample].Time, 0.0f)));
      const DeviceLocation* tracked = StateOf(take, sample, name);
      ASSERT_NE(tracked, nullptr) << name;
      EXPECT_NEAR(world.T[0], tracked->Pose.Position.x, 1e-5) << name;
      EXPECT_NEAR(world.T[1], tracked->Pose.Position.y, 1e-5) << name;
      EXPECT_NEAR(world.T[2], tracked->Pose.Position.z, 1e-5) << name;
      // Only |w| is compared, since q and -q are the same rotation.
      EXPECT_NEAR(std::abs(world.Q[3]), std::abs(tracked->Pose.Orientation.w), 1e-5) << name;
    }
  }
}

TEST(GltfExportDevices, ATakeWithoutDevicesIsWrittenAsBefore) {
  TempFolder folder("telvane-gltf-devices");
  const std::vector<TrackingSample> take = SmallTake();
  const DeviceTrack none;
  // An empty device track must give the same bytes as passing no track at all, and both must equal
  // the small-take fixture.
  ASSERT_TRUE(ExportGltf(take, Headset(), folder / "with.glb", nullptr, {}, &none).Ok);
  ASSERT_TRUE(ExportGltf(take, Headset(), folder / "without.glb", nullptr).Ok);
  EXPECT_EQ(ReadFile(folder / "with.glb"), ReadFile(folder / "without.glb"));
  EXPECT_EQ(ReadFile(folder / "with.glb"), ReadFile(FixturePath("gltf_small_take.glb")));
}

}  // namespace

}  // namespace telvane
