#include "export/collada_animation.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "export/collada_camera.h"
#include "export/collada_number.h"
#include "math/euler.h"

namespace telvane {

namespace {

struct Channel {
  std::string_view Suffix;  // of the animation id
  std::string_view Param;   // name of the output parameter
  std::string_view Target;  // the node's transform element and member
};

constexpr Channel kLocationX = {"location_X", "X", "location.X"};
constexpr Channel kLocationY = {"location_Y", "Y", "location.Y"};
constexpr Channel kLocationZ = {"location_Z", "Z", "location.Z"};
constexpr Channel kRotationX = {"rotation_euler_X", "ANGLE", "rotationX.ANGLE"};
constexpr Channel kRotationY = {"rotation_euler_Y", "ANGLE", "rotationY.ANGLE"};
constexpr Channel kRotationZ = {"rotation_euler_Z", "ANGLE", "rotationZ.ANGLE"};

// Appends count numbers, each followed by one blank; valueAt(k) gives the
// k-th (a float or a double). A value with the same bits as the one before
// it reuses that one's text: still poses (a sensor, a controller lying on a
// table, samples never captured) repeat their values for thousands of keys.
template <typename ValueAt>
void PutNumberList(ColladaStream& stream, size_t count, ValueAt valueAt) {
  if (stream.Failed()) return;
  using Value = decltype(valueAt(size_t{0}));
  using Bits = std::conditional_t<sizeof(Value) == 8, uint64_t, uint32_t>;
  constexpr size_t kEntry = kNumberTextCapacity + 1;
  char* const start = stream.Reserve(count * kEntry);
  char* next = start;
  const char* previous = nullptr;  // text of the previous entry, blank included
  size_t previousLength = 0;
  Bits previousBits = 0;
  for (size_t k = 0; k < count; ++k) {
    const Value value = valueAt(k);
    const Bits bits = std::bit_cast<Bits>(value);
    if (previous != nullptr && bits == previousBits) {
      std::memcpy(next, previous, previousLength);
    } else {
      char* const end = WriteColladaNumber(next, next + kNumberTextCapacity, value);
      *end = ' ';
      previousLength = static_cast<size_t>(end + 1 - next);
      previousBits = bits;
    }
    previous = next;
    next += previousLength;
  }
  stream.Used += static_cast<size_t>(next - start);
}

// One source element (16 lines) of an animation: its id is id + source,
// its array line holds what putEntries writes, and its accessor names the
// parameter.
template <typename PutEntries>
void WriteSource(ColladaStream& stream, std::string_view id, std::string_view source,
                 std::string_view element, int32_t count, std::string_view param,
                 std::string_view type, PutEntries putEntries) {
  stream.Put("\t\t<source id=\"");
  stream.Put(id);
  stream.Put(source);
  stream.Put("\">");
  stream.EndLine();

  stream.Put("\t\t\t<");
  stream.Put(element);
  stream.Put(" id=\"");
  stream.Put(id);
  stream.Put(source);
  stream.Put("-array\" count=\"");
  stream.PutCount(count);
  stream.Put("\">");
  putEntries();
  stream.Put("</");
  stream.Put(element);
  stream.Put(">");
  stream.EndLine();

  stream.WriteLine("\t\t\t<technique_common>");
  stream.Put("\t\t\t\t<accessor source=\"#");
  stream.Put(id);
  stream.Put(source);
  stream.Put("-array\" count=\"");
  stream.PutCount(count);
  stream.Put("\" stride=\"1\">");
  stream.EndLine();
  stream.Put("\t\t\t\t\t<param name=\"");
  stream.Put(param);
  stream.Put("\" type=\"");
  stream.Put(type);
  stream.Put("\"/>");
  stream.EndLine();
  stream.WriteLine("\t\t\t\t</accessor>");
  stream.WriteLine("\t\t\t</technique_common>");
  stream.WriteLine("\t\t</source>");
}

void WriteSamplerInput(ColladaStream& stream, std::string_view semantic, std::string_view id,
                       std::string_view suffix) {
  stream.Put("\t\t\t<input semantic=\"");
  stream.Put(semantic);
  stream.Put("\" source=\"#");
  stream.Put(id);
  stream.Put(suffix);
  stream.Put("\"/>");
  stream.EndLine();
}

// One animation element (32 lines) of node and channel.
template <typename ValueAt>
void WriteAnimation(ColladaStream& stream, std::string_view node, const Channel& channel,
                    const PoseTrack& track, const TrackArrayText& shared, ValueAt valueAt) {
  if (stream.Failed()) return;
  const std::string id = std::string(node) + "_" + std::string(channel.Suffix);
  const int32_t count = static_cast<int32_t>(track.size());

  stream.Put("\t<animation id=\"");
  stream.Put(id);
  stream.Put("\">");
  stream.EndLine();

  WriteSource(stream, id, "-input", "float_array", count, "TIME", "float",
              [&] { stream.Put(shared.Times); });
  WriteSource(stream, id, "-output", "float_array", count, channel.Param, "float",
              [&] { PutNumberList(stream, track.size(), valueAt); });
  WriteSource(stream, id, "-interpolation", "Name_array", count, "INTERPOLATION", "name",
              [&] { stream.Put(shared.Interpolations); });

  stream.Put("\t\t<sampler id=\"");
  stream.Put(id);
  stream.Put("-sampler\">");
  stream.EndLine();
  WriteSamplerInput(stream, "INPUT", id, "-input");
  WriteSamplerInput(stream, "OUTPUT", id, "-output");
  WriteSamplerInput(stream, "INTERPOLATION", id, "-interpolation");
  stream.WriteLine("\t\t</sampler>");

  stream.Put("\t\t<channel source=\"#");
  stream.Put(id);
  stream.Put("-sampler\" target=\"");
  stream.Put(node);
  stream.Put("/");
  stream.Put(channel.Target);
  stream.Put("\"/>");
  stream.EndLine();
  stream.WriteLine("\t</animation>");
}

struct EulerAngles {
  float Yaw;
  float Pitch;
  float Roll;
};

}  // namespace

std::string ColladaNodeName(int node) {
  switch (node) {
    case kLeftNode:
      return "Left";
    case kRightNode:
      return "Right";
    case kHeadNode:
      return "Head";
    default:
      return "Sensor" + std::to_string(node - kFirstSensorNode);
  }
}

const ovrPosef& ColladaNodePose(const TrackingSample& sample, int node) {
  switch (node) {
    case kLeftNode:
      return sample.TrackingState.HandPoses[0].ThePose;
    case kRightNode:
      return sample.TrackingState.HandPoses[1].ThePose;
    case kHeadNode:
      return sample.TrackingState.HeadPose.ThePose;
    default:
      return sample.TrackerPoses[node - kFirstSensorNode].Pose;
  }
}

void SetPoseTimes(PoseTrack& track, std::span<const TrackingSample> recording) {
  for (size_t k = 0; k < track.size(); ++k) track[k].Time = recording[k].Time;
}

void SetNodePoses(PoseTrack& track, std::span<const TrackingSample> recording, int node) {
  for (size_t k = 0; k < track.size(); ++k) {
    const ovrPosef& pose = ColladaNodePose(recording[k], node);
    track[k].Position = pose.Position;
    track[k].Orientation = pose.Orientation;
  }
}

TrackArrayText FormatTrackArrays(const PoseTrack& track) {
  TrackArrayText text;
  text.Times.reserve(track.size() * 10);
  char number[kNumberTextCapacity];
  for (const PoseKey& key : track) {
    text.Times.append(number, WriteColladaNumber(number, number + sizeof number, key.Time));
    text.Times.push_back(' ');
  }
  constexpr std::string_view kLinear = "LINEAR ";
  text.Interpolations.reserve(track.size() * kLinear.size());
  for (size_t k = 0; k < track.size(); ++k) text.Interpolations.append(kLinear);
  return text;
}

void WriteLocationAnimations(ColladaStream& stream, const PoseTrack& track,
                             const TrackArrayText& shared, std::string_view node) {
  WriteAnimation(stream, node, kLocationX, track, shared,
                 [&](size_t k) { return track[k].Position.x; });
  WriteAnimation(stream, node, kLocationY, track, shared,
                 [&](size_t k) { return -track[k].Position.z; });
  WriteAnimation(stream, node, kLocationZ, track, shared,
                 [&](size_t k) { return track[k].Position.y; });
}

void WriteRotationAnimations(ColladaStream& stream, const PoseTrack& track,
                             const TrackArrayText& shared, std::string_view node) {
  if (stream.Failed()) return;
  // The three channels read the same angles: convert each key once.
  std::vector<EulerAngles> angles(track.size());
  for (size_t k = 0; k < track.size(); ++k) {
    EulerFromQuaternion(track[k].Orientation, &angles[k].Yaw, &angles[k].Pitch, &angles[k].Roll);
  }
  WriteAnimation(stream, node, kRotationX, track, shared, [&](size_t k) {
    return static_cast<double>(angles[k].Pitch) * kDegreesPerRadian;
  });
  WriteAnimation(stream, node, kRotationY, track, shared, [&](size_t k) {
    return static_cast<double>(-angles[k].Roll) * kDegreesPerRadian;
  });
  WriteAnimation(stream, node, kRotationZ, track, shared,
                 [&](size_t k) { return static_cast<double>(angles[k].Yaw) * kDegreesPerRadian; });
}

}  // namespace telvane
