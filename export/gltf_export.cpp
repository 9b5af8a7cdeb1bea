/*
 * Writes a recording as a binary glTF file. ExportGltf picks which samples key each main node.
 * PlanTracks lays out float accessors for those keys back to back in the binary chunk, and
 * PlanDeviceTracks appends the extra devices' accessors after them. DocumentJson then describes
 * nodes, cameras, animation and buffers from that layout. The whole file is built in one anonymous
 * mapping: WriteGlbFrame writes the frame and JSON, FillBinary copies the keys into the planned
 * offsets, and the bytes go out in 8 MiB pieces. Planning and filling must see the same samples,
 * keys and origin, or the data would not fit its views.
 */
#include "export/gltf_export.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "export/collada_animation.h"
#include "export/gltf_camera.h"
#include "export/gltf_devices.h"
#include "export/gltf_glb.h"
#include "export/gltf_keys.h"
#include "export/output_file.h"

namespace telvane {

namespace {

using Json = nlohmann::ordered_json;

// glTF's componentType for 32-bit floats, the only component type written.
constexpr int kFloatComponent = 5126;
// A half turn about y: the sensors look along their +z, a glTF camera along
// its node's -z.
constexpr float kHalfTurnAboutY[4] = {0, 1, 0, 0};

// One animated node and where its keys go in the binary chunk.
struct NodeTrack {
  std::string Name;
  // Its pose at its first key, or RestPose when it has no keys.
  ovrPosef Rest;
  size_t KeyCount = 0;
  size_t FirstKey = 0;  // sample indices of the first and the last key
  size_t LastKey = 0;
  // Nodes keyed by the same samples share one time accessor.
  int TimeAccessor = -1;
  // Only the owner writes times into the binary chunk; a sharer points its samplers at the owner's
  // accessor.
  bool OwnsTimes = false;
  int TranslationAccessor = -1;
  int RotationAccessor = -1;
  // Byte offsets of its views in the binary chunk; unused when the node has no keys.
  size_t TimesOffset = 0;
  size_t TranslationsOffset = 0;
  size_t RotationsOffset = 0;
};

// Where an extra device's node keeps its keys.
struct DeviceKeys {
  // Each keyed device node gets its own time accessor; these are never shared.
  int TimeAccessor = -1;
  int TranslationAccessor = -1;
  int RotationAccessor = -1;
  size_t TimesOffset = 0;
  size_t TranslationsOffset = 0;
  size_t RotationsOffset = 0;
};

struct Layout {
  std::vector<NodeTrack> Nodes;
  GltfDevicePlan Devices;
  std::vector<DeviceKeys> DeviceTracks;  // one per node of Devices
  Json Accessors = Json::array();
  Json BufferViews = Json::array();
  // Running end of the binary chunk; each new view starts here.
  size_t BinarySize = 0;
};

// The most trackers any sample reports, capped at kMaxStoredTrackers; 0 for an empty recording.
int SensorCount(std::span<const TrackingSample> samples) {
  uint32_t largest = 0;
  for (const TrackingSample& sample : samples) largest = std::max(largest, sample.TrackerCount);
  return static_cast<int>(std::min(largest, kMaxStoredTrackers));
}

// Appends an accessor of count floats (components each) with its own buffer
// view; returns its index and the view's offset in the binary chunk.
int AddAccessor(Layout& layout, size_t count, int components, const char* type, size_t& offset) {
  // 100 VEC4 keys take 100 * 4 * 4 = 1600 bytes. Views are placed back to back, so every one
  // starts on a float boundary of the chunk.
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

Layout PlanTracks(std::span<const TrackingSample> samples, std::span<const KeyMask> keys,
                  int nodeCount, float origin) {
  Layout layout;
  layout.Nodes.resize(nodeCount);
  // Bit m of differs[n] is set when nodes n and m disagree on some sample.
  KeyMask differs[kMaxGltfNodes] = {};
  for (size_t k = 0; k < keys.size(); ++k) {
    const KeyMask mask = keys[k];
    for (int node = 0; node < nodeCount; ++node) {
      const bool keyed = (mask >> node) & 1;
      // When the node is keyed, XOR with all ones sets the bits of nodes not keyed here; when it
      // is not, the mask itself sets those that are. Node 0 keyed with mask 0101 marks nodes 1 and
      // 3, not node 2.
      differs[node] |= static_cast<KeyMask>(mask ^ (keyed ? 0xFF : 0x00));
      if (!keyed) continue;
      NodeTrack& track = layout.Nodes[node];
      // The first key's sample index is taken only when the count leaves zero.
      if (track.KeyCount++ == 0) track.FirstKey = k;
      track.LastKey = k;
    }
  }

  for (int node = 0; node < nodeCount; ++node) {
    NodeTrack& track = layout.Nodes[node];
    track.Name = ColladaNodeName(node);
    if (track.KeyCount == 0) {
      // An unkeyed node gets no accessors and so no animation channels.
      track.Rest = RestPose(samples, node);
      continue;
    }
    track.Rest = ColladaNodePose(samples[track.FirstKey], node);
    // The first earlier keyed node with exactly the same keyed samples lends its time accessor;
    // equal patterns give equal counts, so the view fits.
    for (int earlier = 0; earlier < node && track.TimeAccessor < 0; ++earlier) {
      const bool same = ((differs[node] >> earlier) & 1) == 0;
      if (same && layout.Nodes[earlier].KeyCount > 0) {
        track.TimeAccessor = layout.Nodes[earlier].TimeAccessor;
      }
    }
    // With no match, this node writes its own times.
    if (track.TimeAccessor < 0) {
      track.OwnsTimes = true;
      track.TimeAccessor = AddAccessor(layout, track.KeyCount, 1, "SCALAR", track.TimesOffset);
      // Readers need the range of an animation's times.
      const double first = KeyTime(samples[track.FirstKey].Time, origin);
      const double last = KeyTime(samples[track.LastKey].Time, origin);
      // min and max are one-element arrays, as a SCALAR accessor needs.
      layout.Accessors.back()["min"] = {first};
      layout.Accessors.back()["max"] = {last};
    }
    // Translations and rotations are never shared.
    track.TranslationAccessor =
        AddAccessor(layout, track.KeyCount, 3, "VEC3", track.TranslationsOffset);
    track.RotationAccessor = AddAccessor(layout, track.KeyCount, 4, "VEC4", track.RotationsOffset);
  }
  return layout;
}

// Appended after the main nodes, so device views follow theirs in the binary chunk; nodes without
// keys keep accessor indices of -1.
void PlanDeviceTracks(Layout& layout, GltfDevicePlan plan) {
  layout.Devices = std::move(plan);
  layout.DeviceTracks.assign(layout.Devices.Nodes.size(), DeviceKeys{});
  for (size_t n = 0; n < layout.Devices.Nodes.size(); ++n) {
    const GltfDeviceNode& node = layout.Devices.Nodes[n];
    if (node.KeyCount == 0) continue;
    DeviceKeys& keys = layout.DeviceTracks[n];
    keys.TimeAccessor = AddAccessor(layout, node.KeyCount, 1, "SCALAR", keys.TimesOffset);
    layout.Accessors.back()["min"] = {static_cast<double>(node.FirstTime)};
    layout.Accessors.back()["max"] = {static_cast<double>(node.LastTime)};
    keys.TranslationAccessor =
        AddAccessor(layout, node.KeyCount, 3, "VEC3", keys.TranslationsOffset);
    keys.RotationAccessor = AddAccessor(layout, node.KeyCount, 4, "VEC4", keys.RotationsOffset);
  }
}

Json PoseNode(const std::string& name, const ovrPosef& pose) {
  const ovrQuatf& q = pose.Orientation;
  const ovrVector3f& p = pose.Position;
  // glTF's x, y, z, w rotation order matches ovrQuatf's fields.
  return {{"name", name}, {"rotation", {q.x, q.y, q.z, q.w}}, {"translation", {p.x, p.y, p.z}}};
}

Json CameraJson(const std::string& name, const GltfPerspective& p) {
  return {
      {"name", name},
      {"type", "perspective"},
      {"perspective",
       {{"aspectRatio", p.AspectRatio}, {"yfov", p.Yfov}, {"zfar", p.Zfar}, {"znear", p.Znear}}}};
}

// The markers on the keys' clock, their names cleaned to valid UTF-8.
Json MarkersJson(std::span<const TakeMarker> markers, float origin) {
  Json list = Json::array();
  for (const TakeMarker& marker : markers) {
    // A marker at 12.5 s with an origin of 2 lands at 10.5, on the same clock as the keys.
    list.push_back(
        {{"time", marker.Time - double{origin}}, {"name", CleanMarkerName(marker.Name)}});
  }
  return list;
}

Json DocumentJson(const Layout& layout, std::span<const TrackingSample> samples,
                  const ovrHmdDesc& hmd, int sensorCount, std::span<const TakeMarker> markers,
                  float origin) {
  Json nodes = Json::array();
  Json cameras = Json::array();
  Json sceneNodes = Json::array();
  // The main nodes keep indices 0 to nodeCount - 1, so kHeadNode, the sensor nodes and the key
  // tracks line up; all sit at the scene's top.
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
    // The camera's index is the count before the push.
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
    // A sensor whose frustum is not a valid perspective keeps its inner node, without a camera.
    if (const std::optional<GltfPerspective> frustum =
            SensorPerspective(samples.front().TrackerDescs[i])) {
      inner["camera"] = cameras.size();
      cameras.push_back(CameraJson(name + "-camera", *frustum));
    }
    // The inner node takes the next index, which is nodes.size() before its push.
    nodes[kFirstSensorNode + i]["children"] = {nodes.size()};
    nodes.push_back(std::move(inner));
  }

  Json channels = Json::array();
  Json samplers = Json::array();
  // Two channels per node, each with a sampler at the same index, and both samplers read the
  // node's time accessor.
  const auto animate = [&](size_t node, int times, int translations, int rotations) {
    for (const auto& [path, output] :
         {std::pair{"translation", translations}, std::pair{"rotation", rotations}}) {
      channels.push_back(
          {{"sampler", samplers.size()}, {"target", {{"node", node}, {"path", path}}}});
      samplers.push_back({{"input", times}, {"interpolation", "LINEAR"}, {"output", output}});
    }
  };
  for (size_t i = 0; i < layout.Nodes.size(); ++i) {
    const NodeTrack& track = layout.Nodes[i];
    if (track.KeyCount == 0) continue;
    animate(i, track.TimeAccessor, track.TranslationAccessor, track.RotationAccessor);
  }

  // The extra devices follow, a parent before its children.
  const size_t firstDeviceNode = nodes.size();
  for (size_t n = 0; n < layout.Devices.Nodes.size(); ++n) {
    const GltfDeviceNode& node = layout.Devices.Nodes[n];
    // Device node n lands at firstDeviceNode + n. Plan parents come before their children, so a
    // parent's entry exists before its children list is extended.
    nodes.push_back(PoseNode(node.Name, node.Rest));
    if (node.Parent < 0) {
      sceneNodes.push_back(firstDeviceNode + n);
    } else {
      // nlohmann turns a missing children entry into an array on the first push_back.
      nodes[firstDeviceNode + static_cast<size_t>(node.Parent)]["children"].push_back(
          firstDeviceNode + n);
    }
    const DeviceKeys& keys = layout.DeviceTracks[n];
    if (node.KeyCount > 0) {
      animate(firstDeviceNode + n, keys.TimeAccessor, keys.TranslationAccessor,
              keys.RotationAccessor);
    }
  }

  Json document = {{"asset", {{"generator", "Telvane"}, {"version", "2.0"}}},
                   {"scene", 0},
                   {"scenes", {{{"name", "Recording"}, {"nodes", sceneNodes}}}},
                   {"nodes", nodes}};
  if (!cameras.empty()) document["cameras"] = cameras;
  // Markers travel with the animation, so a recording with no keyed node writes none.
  if (!channels.empty()) {
    document["animations"] = {
        {{"name", "Recording"}, {"channels", channels}, {"samplers", samplers}}};
    if (!markers.empty())
      document["animations"][0]["extras"] = {{"markers", MarkersJson(markers, origin)}};
  }
  // A file without keys has no buffer, accessors or views.
  if (layout.BinarySize > 0) {
    document["accessors"] = layout.Accessors;
    document["bufferViews"] = layout.BufferViews;
    document["buffers"] = {{{"byteLength", layout.BinarySize}}};
  }
  return document;
}

// The key data, straight from the samples: times in seconds from the origin,
// positions and x, y, z, w orientations as the runtime reported them. One
// pass over the recording fills every node's arrays.
// Returns false when control asks to cancel; adds to its SamplesDone as the
// samples are copied.
bool FillBinary(std::byte* binary, const Layout& layout, std::span<const TrackingSample> samples,
                std::span<const KeyMask> keys, float origin, ExportControl* control,
                const DeviceTrack* devices) {
  // Each memcpy of a whole vector or quaternion must write exactly three or four packed floats.
  static_assert(sizeof(ovrVector3f) == 3 * sizeof(float));
  static_assert(sizeof(ovrQuatf) == 4 * sizeof(float));
  const int nodeCount = static_cast<int>(layout.Nodes.size());
  size_t offsets[kMaxGltfNodes];
  std::byte* times[kMaxGltfNodes];
  std::byte* translations[kMaxGltfNodes];
  std::byte* rotations[kMaxGltfNodes];
  KeyMask ownsTimes = 0;
  for (int node = 0; node < nodeCount; ++node) {
    const NodeTrack& track = layout.Nodes[node];
    offsets[node] = NodePoseOffset(node);
    // Write cursors start at each view's offset and advance one key per keyed sample, ending at
    // the view's end when the keys match the plan.
    times[node] = binary + track.TimesOffset;
    translations[node] = binary + track.TranslationsOffset;
    rotations[node] = binary + track.RotationsOffset;
    if (track.OwnsTimes) ownsTimes |= static_cast<KeyMask>(1u << node);
  }
  for (size_t k = 0; k < samples.size(); ++k) {
    // Progress is added for each block already passed, skipping sample 0: with 1024 per check,
    // 1024 is added at sample 1024 and again at 2048. The remainder is added after the file is
    // written.
    if (k % kSamplesPerControlCheck == 0 && k > 0 && control != nullptr) {
      if (CancelRequested(control)) return false;
      control->SamplesDone.fetch_add(kSamplesPerControlCheck);
    }
    const KeyMask mask = keys[k];
    // Samples that key no main node are skipped.
    if (mask == 0) continue;
    const float time = KeyTime(samples[k].Time, origin);
    for (int node = 0; node < nodeCount; ++node) {
      if (((mask >> node) & 1) == 0) continue;
      // A sharer writes no times; the owner's times, keyed by the same samples, serve both.
      if ((ownsTimes >> node) & 1) {
        std::memcpy(times[node], &time, sizeof time);
        times[node] += sizeof time;
      }
      const ovrPosef& pose = NodePoseAt(samples[k], offsets[node]);
      std::memcpy(translations[node], &pose.Position, sizeof pose.Position);
      translations[node] += sizeof pose.Position;
      std::memcpy(rotations[node], &pose.Orientation, sizeof pose.Orientation);
      rotations[node] += sizeof pose.Orientation;
    }
  }
  // A last cancel check covers the samples after the final block check.
  if (layout.Devices.Nodes.empty()) return !CancelRequested(control);
  std::vector<std::byte*> deviceTimes;
  std::vector<std::byte*> deviceTranslations;
  std::vector<std::byte*> deviceRotations;
  for (const DeviceKeys& keys : layout.DeviceTracks) {
    deviceTimes.push_back(binary + keys.TimesOffset);
    deviceTranslations.push_back(binary + keys.TranslationsOffset);
    deviceRotations.push_back(binary + keys.RotationsOffset);
  }
  // Device keys come from the same walk that planned them, each node's keys in time order.
  return ForEachDeviceKey(
             layout.Devices, samples, *devices, origin, control,
             [&](size_t node, float time, const ovrPosef& pose) {
               std::memcpy(deviceTimes[node], &time, sizeof time);
               deviceTimes[node] += sizeof time;
               std::memcpy(deviceTranslations[node], &pose.Position, sizeof pose.Position);
               deviceTranslations[node] += sizeof pose.Position;
               std::memcpy(deviceRotations[node], &pose.Orientation, sizeof pose.Orientation);
               deviceRotations[node] += sizeof pose.Orientation;
             }) &&
         !CancelRequested(control);
}

// The file in pieces small enough that a cancel is seen within milliseconds.
constexpr size_t kBytesPerWrite = size_t{8} << 20;

// The file's bytes, assembled in memory before they are written. A long take makes
// tens of megabytes; asking for huge pages spares most of the page faults of
// filling them.
class FileBuffer {
 public:
  // An anonymous private mapping starts zero-filled; on failure errno is kept and data_ stays
  // null.
  explicit FileBuffer(size_t size) : size_(size) {
    void* data = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) {
      error_ = errno;
      return;
    }
    data_ = static_cast<std::byte*>(data);
    ::madvise(data_, size_, MADV_HUGEPAGE);  // only advice: fine if refused
  }
  // Not copyable, so the mapping is unmapped exactly once.
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;
  ~FileBuffer() {
    if (data_ != nullptr) ::munmap(data_, size_);
  }

  std::byte* Data() const { return data_; }
  int Error() const { return error_; }

 private:
  size_t size_;
  std::byte* data_ = nullptr;
  int error_ = 0;
};

}  // namespace

Result<Exported> ExportGltf(std::span<const TrackingSample> samples, const ovrHmdDesc& hmd,
                            const std::string& path, ExportControl* control,
                            std::span<const TakeMarker> markers, const DeviceTrack* devices) {
  // Refused before any file is opened.
  if (samples.size() > std::numeric_limits<uint32_t>::max()) {
    return Fail("the recording is too long for a glTF file");
  }
  OutputFile out;
  if (Result<> opened = OpenOutputFile(out, path); !opened.Ok) return FailureOf(opened);

  const int sensorCount = SensorCount(samples);
  // The main nodes up to kFirstSensorNode, then one node per sensor.
  const int nodeCount = kFirstSensorNode + sensorCount;
  const float origin = KeyTimeOrigin(samples);
  std::vector<KeyMask> keys;
  // A false from SelectKeys is reported as a cancel.
  if (!SelectKeys(samples, nodeCount, origin, control, keys)) return Cancel();
  Layout layout = PlanTracks(samples, keys, nodeCount, origin);
  if (devices != nullptr && !devices->Devices.empty()) {
    // Planned after the main tracks, so their views sit after the main ones.
    PlanDeviceTracks(layout, PlanDeviceNodes(samples, *devices, origin));
  }

  Exported exported;
  for (const NodeTrack& track : layout.Nodes) {
    // Each main node drops the samples it got no key from; the device nodes then add theirs.
    exported.DroppedKeys += samples.size() - track.KeyCount;
  }
  exported.DroppedKeys += layout.Devices.DroppedKeys;

  // The JSON is made first because the file's size and the binary chunk's position depend on its
  // length.
  const std::string json = DocumentJson(layout, samples, hmd, sensorCount, markers, origin).dump();
  const std::optional<size_t> fileSize = GlbSize(json.size(), layout.BinarySize);
  // GlbSize is empty when the total would not fit a glTF file.
  if (!fileSize) return Fail("the recording is too long for a glTF file");

  // The whole file is assembled in memory, then written in large pieces.
  const FileBuffer file(*fileSize);
  if (file.Data() == nullptr) return Fail(std::strerror(file.Error()));
  // Returns where the binary chunk starts, after the frame and the JSON.
  std::byte* binary = WriteGlbFrame(file.Data(), json, layout.BinarySize);
  if (!FillBinary(binary, layout, samples, keys, origin, control, devices)) {
    return Cancel();
  }

  const char* bytes = reinterpret_cast<const char*>(file.Data());
  // A 20 MiB file goes out as 8, 8 and 4 MiB, with a cancel check before each piece.
  for (size_t done = 0; done < *fileSize; done += kBytesPerWrite) {
    if (CancelRequested(control)) return Cancel();
    Result<> written = WriteOutput(out, bytes + done, std::min(kBytesPerWrite, *fileSize - done));
    if (!written.Ok) return FailureOf(written);
  }
  if (Result<> finished = FinishOutputFile(out); !finished.Ok) return FailureOf(finished);
  // Tops SamplesDone up to the sample count. FillBinary added kSamplesPerControlCheck at each
  // multiple of it from the first up to below the count. With 1024 per check and 3000 samples it
  // added 2048; counted is 2999 / 1024 * 1024 = 2048, so 952 more are added.
  if (control != nullptr) {
    const uint64_t counted =
        samples.empty() ? 0
                        : (samples.size() - 1) / kSamplesPerControlCheck * kSamplesPerControlCheck;
    control->SamplesDone.fetch_add(samples.size() - counted);
  }
  exported.Samples = samples.size();
  return exported;
}

}  // namespace telvane
