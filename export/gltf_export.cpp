#include "export/gltf_export.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "export/collada_animation.h"
#include "export/gltf_camera.h"
#include "export/gltf_glb.h"
#include "export/gltf_keys.h"
#include "export/unbuffered_file.h"

namespace telvane {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kFloatComponent = 5126;
// A half turn about y: the sensors look along their +z, a glTF camera along
// its node's -z.
constexpr float kHalfTurnAboutY[4] = {0, 1, 0, 0};

// One animated node and where its keys go in the binary chunk.
struct NodeTrack {
  std::string Name;
  ovrPosef Rest;
  std::vector<uint32_t> KeySamples;
  // Nodes keyed by the same samples share one time accessor.
  int TimeAccessor = -1;
  bool OwnsTimes = false;
  int TranslationAccessor = -1;
  int RotationAccessor = -1;
  size_t TimesOffset = 0;
  size_t TranslationsOffset = 0;
  size_t RotationsOffset = 0;
};

struct Layout {
  std::vector<NodeTrack> Nodes;
  Json Accessors = Json::array();
  Json BufferViews = Json::array();
  size_t BinarySize = 0;
};

int SensorCount(std::span<const TrackingSample> samples) {
  uint32_t largest = 0;
  for (const TrackingSample& sample : samples) largest = std::max(largest, sample.TrackerCount);
  return static_cast<int>(std::min(largest, kMaxStoredTrackers));
}

// Appends an accessor of count floats (components each) with its own buffer
// view; returns its index and the view's offset in the binary chunk.
int AddAccessor(Layout& layout, size_t count, int components, const char* type, size_t& offset) {
  const size_t bytes = count * components * sizeof(float);
  offset = layout.BinarySize;
  layout.BufferViews.push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}});
  layout.Accessors.push_back({{"bufferView", layout.BufferViews.size() - 1},
                              {"componentType", kFloatComponent},
                              {"count", count},
                              {"type", type}});
  layout.BinarySize += bytes;
  return static_cast<int>(layout.Accessors.size() - 1);
}

Layout PlanTracks(std::span<const TrackingSample> samples, int sensorCount, float origin) {
  Layout layout;
  for (int node = 0; node < kFirstSensorNode + sensorCount; ++node) {
    NodeTrack track;
    track.Name = ColladaNodeName(node);
    track.Rest = RestPose(samples, node);
    track.KeySamples = SelectKeySamples(samples, node, origin);
    if (!track.KeySamples.empty()) {
      const size_t count = track.KeySamples.size();
      for (const NodeTrack& earlier : layout.Nodes) {
        if (earlier.KeySamples == track.KeySamples) track.TimeAccessor = earlier.TimeAccessor;
      }
      if (track.TimeAccessor < 0) {
        track.OwnsTimes = true;
        track.TimeAccessor = AddAccessor(layout, count, 1, "SCALAR", track.TimesOffset);
        // Readers need the range of an animation's times.
        const double first = KeyTime(samples[track.KeySamples.front()].Time, origin);
        const double last = KeyTime(samples[track.KeySamples.back()].Time, origin);
        layout.Accessors.back()["min"] = {first};
        layout.Accessors.back()["max"] = {last};
      }
      track.TranslationAccessor = AddAccessor(layout, count, 3, "VEC3", track.TranslationsOffset);
      track.RotationAccessor = AddAccessor(layout, count, 4, "VEC4", track.RotationsOffset);
    }
    layout.Nodes.push_back(std::move(track));
  }
  return layout;
}

Json CameraJson(const std::string& name, const GltfPerspective& p) {
  return {
      {"name", name},
      {"type", "perspective"},
      {"perspective",
       {{"aspectRatio", p.AspectRatio}, {"yfov", p.Yfov}, {"zfar", p.Zfar}, {"znear", p.Znear}}}};
}

Json DocumentJson(const Layout& layout, std::span<const TrackingSample> samples,
                  const ovrHmdDesc& hmd, int sensorCount) {
  Json nodes = Json::array();
  Json cameras = Json::array();
  Json sceneNodes = Json::array();
  for (size_t i = 0; i < layout.Nodes.size(); ++i) {
    const NodeTrack& track = layout.Nodes[i];
    const ovrQuatf& q = track.Rest.Orientation;
    const ovrVector3f& p = track.Rest.Position;
    nodes.push_back({{"name", track.Name},
                     {"rotation", {q.x, q.y, q.z, q.w}},
                     {"translation", {p.x, p.y, p.z}}});
    sceneNodes.push_back(i);
  }
  if (const std::optional<GltfPerspective> head = HeadsetPerspective(hmd)) {
    nodes[kHeadNode]["camera"] = cameras.size();
    cameras.push_back(CameraJson("Head-camera", *head));
  }
  // Each sensor's camera hangs on a child turned to look where the sensor
  // looks. The frusta are those of the first sample, whatever its count.
  for (int i = 0; i < sensorCount; ++i) {
    const std::string name = ColladaNodeName(kFirstSensorNode + i);
    Json inner = {
        {"name", name + "-inner"},
        {"rotation",
         {kHalfTurnAboutY[0], kHalfTurnAboutY[1], kHalfTurnAboutY[2], kHalfTurnAboutY[3]}}};
    if (const std::optional<GltfPerspective> frustum =
            SensorPerspective(samples.front().TrackerDescs[i])) {
      inner["camera"] = cameras.size();
      cameras.push_back(CameraJson(name + "-camera", *frustum));
    }
    nodes[kFirstSensorNode + i]["children"] = {nodes.size()};
    nodes.push_back(std::move(inner));
  }

  Json channels = Json::array();
  Json samplers = Json::array();
  for (size_t i = 0; i < layout.Nodes.size(); ++i) {
    const NodeTrack& track = layout.Nodes[i];
    if (track.KeySamples.empty()) continue;
    for (const auto& [path, output] : {std::pair{"translation", track.TranslationAccessor},
                                       std::pair{"rotation", track.RotationAccessor}}) {
      channels.push_back({{"sampler", samplers.size()}, {"target", {{"node", i}, {"path", path}}}});
      samplers.push_back(
          {{"input", track.TimeAccessor}, {"interpolation", "LINEAR"}, {"output", output}});
    }
  }

  Json document = {{"asset", {{"generator", "Telvane"}, {"version", "2.0"}}},
                   {"scene", 0},
                   {"scenes", {{{"name", "Recording"}, {"nodes", sceneNodes}}}},
                   {"nodes", nodes}};
  if (!cameras.empty()) document["cameras"] = cameras;
  if (!channels.empty()) {
    document["animations"] = {
        {{"name", "Recording"}, {"channels", channels}, {"samplers", samplers}}};
  }
  if (layout.BinarySize > 0) {
    document["accessors"] = layout.Accessors;
    document["bufferViews"] = layout.BufferViews;
    document["buffers"] = {{{"byteLength", layout.BinarySize}}};
  }
  return document;
}

// The key data, straight from the samples: times in seconds from the origin,
// positions and x, y, z, w orientations as the runtime reported them.
void FillBinary(std::byte* binary, const Layout& layout, std::span<const TrackingSample> samples,
                float origin) {
  static_assert(sizeof(ovrVector3f) == 3 * sizeof(float));
  static_assert(sizeof(ovrQuatf) == 4 * sizeof(float));
  for (size_t node = 0; node < layout.Nodes.size(); ++node) {
    const NodeTrack& track = layout.Nodes[node];
    std::byte* times = binary + track.TimesOffset;
    std::byte* translations = binary + track.TranslationsOffset;
    std::byte* rotations = binary + track.RotationsOffset;
    for (const uint32_t k : track.KeySamples) {
      const ovrPosef& pose = ColladaNodePose(samples[k], static_cast<int>(node));
      if (track.OwnsTimes) {
        const float time = KeyTime(samples[k].Time, origin);
        std::memcpy(times, &time, sizeof time);
        times += sizeof time;
      }
      std::memcpy(translations, &pose.Position, sizeof pose.Position);
      translations += sizeof pose.Position;
      std::memcpy(rotations, &pose.Orientation, sizeof pose.Orientation);
      rotations += sizeof pose.Orientation;
    }
  }
}

GltfExportResult Failure(std::string reason) {
  GltfExportResult result;
  result.Ok = false;
  result.Reason = std::move(reason);
  return result;
}

}  // namespace

GltfExportResult ExportGltf(std::span<const TrackingSample> samples, const ovrHmdDesc& hmd,
                            const std::string& path, const ExportControl* /*control*/) {
  if (samples.size() > std::numeric_limits<uint32_t>::max()) {
    return Failure("The recording is too long for a glTF file");
  }
  const int sensorCount = SensorCount(samples);
  const float origin = KeyTimeOrigin(samples);
  const Layout layout = PlanTracks(samples, sensorCount, origin);

  GltfExportResult result;
  for (const NodeTrack& track : layout.Nodes) {
    result.DroppedKeys += samples.size() - track.KeySamples.size();
  }

  const std::string json = DocumentJson(layout, samples, hmd, sensorCount).dump();
  const std::optional<size_t> fileSize = GlbSize(json.size(), layout.BinarySize);
  if (!fileSize) return Failure("The recording is too long for a glTF file");

  // The whole file is assembled in memory and handed over in one write.
  const std::unique_ptr<std::byte[]> file = std::make_unique_for_overwrite<std::byte[]>(*fileSize);
  std::byte* binary = WriteGlbFrame(file.get(), json, layout.BinarySize);
  FillBinary(binary, layout, samples, origin);

  std::string reason;
  UnbufferedFile out;
  if (!OpenForWriting(out, path, reason) ||
      !WriteAll(out, reinterpret_cast<const char*>(file.get()), *fileSize, reason) ||
      !Close(out, reason)) {
    return Failure(reason);
  }
  return result;
}

}  // namespace telvane
