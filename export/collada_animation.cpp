/*
 * Writes the COLLADA animation elements of a recording, one per node and channel: three location
 * and three rotation channels for each hand, the head and each sensor. GatherNodeKeys first copies
 * each node's poses into per-channel arrays, location as x, -z, y and rotation as pitch, -roll and
 * yaw in degrees. Key times and interpolations are formatted once as text for every animation.
 * Each animation is then written in order: WriteAnimationStart writes its time source and opens
 * the output array, PutChannelValues appends that channel's values for a range of keys, and
 * WriteAnimationEnd closes the array and adds interpolation, sampler and channel.
 */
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

// Rows of the table below are indexed by the channel's value, so they follow ColladaChannel's
// order.
struct ChannelNames {
  std::string_view Suffix;  // of the animation id
  std::string_view Param;   // name of the output parameter
  std::string_view Target;  // the node's transform element and member
};

// The three rotation rows share the param ANGLE and differ only in the rotate element they target.
constexpr ChannelNames kChannelNames[kColladaChannels] = {
    {"location_X", "X", "location.X"},
    {"location_Y", "Y", "location.Y"},
    {"location_Z", "Z", "location.Z"},
    {"rotation_euler_X", "ANGLE", "rotationX.ANGLE"},
    {"rotation_euler_Y", "ANGLE", "rotationY.ANGLE"},
    {"rotation_euler_Z", "ANGLE", "rotationZ.ANGLE"},
};

const ChannelNames& NamesOf(ColladaChannel channel) {
  return kChannelNames[static_cast<int>(channel)];
}

// For node "Head" and channel value 0 the id is "Head_location_X", which prefixes every source,
// array and sampler id of that animation.
std::string AnimationId(std::string_view node, ColladaChannel channel) {
  std::string id(node);
  id += '_';
  id += NamesOf(channel).Suffix;
  return id;
}

// Appends count numbers, each followed by one blank; valueAt(k) gives the
// k-th (a float or a double). A value with the same bits as the one before
// it reuses that one's text: still poses (a sensor, a controller lying on a
// table, samples never captured) repeat their values for thousands of keys.
template <typename ValueAt>
void PutNumberList(ColladaStream& stream, std::size_t count, ValueAt valueAt) {
  using Value = decltype(valueAt(std::size_t{0}));
  using Bits = std::conditional_t<sizeof(Value) == 8, uint64_t, uint32_t>;
  // Room for count entries of the longest text is reserved up front; CommitBytes then keeps only
  // the bytes used.
  constexpr std::size_t kEntry = kNumberTextCapacity + 1;
  char* next = ReserveBytes(stream.Block, count * kEntry);
  const char* previous = nullptr;  // text of the previous entry, blank included
  std::size_t previousLength = 0;
  Bits previousBits = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const Value value = valueAt(k);
    // Comparing bits rather than values keeps 0.0 and -0.0 apart and lets a NaN reuse its own
    // text.
    const Bits bits = std::bit_cast<Bits>(value);
    if (previous != nullptr && bits == previousBits) {
      // The previous entry ends where next begins, so the copy never overlaps.
      std::memcpy(next, previous, previousLength);
    } else {
      char* const end = WriteColladaNumber(next, next + kNumberTextCapacity, value);
      *end = ' ';
      previousLength = static_cast<std::size_t>(end + 1 - next);
      previousBits = bits;
    }
    previous = next;
    // A repeated entry keeps previousLength, so next advances by the repeated text's length.
    next += previousLength;
  }
  CommitBytes(stream.Block, next);
}

// The opening lines of a source element: its id is id + source, and its
// array line starts (the entries follow).
void WriteSourceStart(ColladaStream& stream, std::string_view id, std::string_view source,
                      std::string_view element, int32_t count) {
  // With id "Head_location_X" and source "-input", the ids are "Head_location_X-input" and
  // "Head_location_X-input-array".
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
  // No line end here: the entries go on the same line as the opening tag.
  stream.Put("\">");
}

// The end of the array line and the rest of the source element, whose
// accessor names param.
void WriteSourceEnd(ColladaStream& stream, std::string_view id, std::string_view source,
                    std::string_view element, int32_t count, std::string_view param,
                    std::string_view type) {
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
  // Stride 1: each key is a single value of the param.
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

// The float is widened before the multiplication, so the degrees carry double precision.
double Degrees(float radians) { return static_cast<double>(radians) * kDegreesPerRadian; }

// The single-precision angles, in radians, of one orientation.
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
      // Sensors are numbered from kFirstSensorNode: kFirstSensorNode + 1 gives "Sensor1".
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
      // node - kFirstSensorNode indexes TrackerPoses, so it has to stay below kMaxStoredTrackers.
      return sample.TrackerPoses[node - kFirstSensorNode].Pose;
  }
}

NodeKeys MakeNodeKeys(std::size_t count) {
  NodeKeys keys;
  for (std::unique_ptr<float[]>& values : keys.Location) {
    // Values are left uninitialised; only the keys GatherNodeKeys writes may be formatted.
    values = std::make_unique_for_overwrite<float[]>(count);
  }
  for (std::unique_ptr<double[]>& values : keys.Rotation) {
    values = std::make_unique_for_overwrite<double[]>(count);
  }
  return keys;
}

void GatherNodeKeys(std::span<const TrackingSample> recording, int node, std::size_t first,
                    std::size_t count, NodeKeys& keys) {
  float* const x = keys.Location[0].get();
  float* const minusZ = keys.Location[1].get();
  float* const y = keys.Location[2].get();
  double* const pitch = keys.Rotation[0].get();
  double* const minusRoll = keys.Rotation[1].get();
  double* const yaw = keys.Rotation[2].get();
  // A key with the same orientation bits as the one before it has the same
  // angles: still sensors and controllers repeat theirs for thousands of keys.
  const ovrQuatf* previous = nullptr;
  const std::size_t end = first + count;
  for (std::size_t k = first; k < end; ++k) {
    const ovrPosef& pose = ColladaNodePose(recording[k], node);
    x[k] = pose.Position.x;
    minusZ[k] = -pose.Position.z;
    y[k] = pose.Position.y;
    const ovrQuatf& q = pose.Orientation;
    // Only keys of this range are compared: the first one always computes its angles, so k - 1 was
    // written by this call when it is read.
    if (previous != nullptr && std::memcmp(previous, &q, sizeof q) == 0) {
      pitch[k] = pitch[k - 1];
      minusRoll[k] = minusRoll[k - 1];
      yaw[k] = yaw[k - 1];
    } else {
      EulerAngles a;
      EulerFromQuaternion(q, &a.Yaw, &a.Pitch, &a.Roll);
      pitch[k] = Degrees(a.Pitch);
      minusRoll[k] = Degrees(-a.Roll);
      yaw[k] = Degrees(a.Yaw);
    }
    previous = &q;
  }
}

void FormatKeyTimes(std::span<const TrackingSample> recording, std::size_t first, std::size_t count,
                    std::string& text) {
  // The times are written as doubles; a float's text is that of the double
  // it widens to.
  TextBlock block;
  ColladaStream stream{block};
  // Keys first to first + count - 1 go into a block of their own, and their text is copied out so
  // one run serves every animation.
  PutNumberList(stream, count, [&](std::size_t k) { return recording[first + k].Time; });
  text.assign(block.Bytes.get(), block.Size);
}

std::string FormatInterpolations(std::size_t keys) {
  // Each entry has its blank, like the number lists: 3 keys give "LINEAR LINEAR LINEAR ", 21
  // bytes.
  constexpr std::string_view kLinear = "LINEAR ";
  std::string text;
  text.reserve(keys * kLinear.size());
  for (std::size_t k = 0; k < keys; ++k) text.append(kLinear);
  return text;
}

void WriteAnimationStart(ColladaStream& stream, std::string_view node, ColladaChannel channel,
                         std::size_t keys, const std::vector<std::string>& keyTimes) {
  const std::string id = AnimationId(node, channel);
  // The count attributes take a 32-bit number.
  const int32_t count = static_cast<int32_t>(keys);

  stream.Put("\t<animation id=\"");
  stream.Put(id);
  stream.Put("\">");
  stream.EndLine();

  WriteSourceStart(stream, id, "-input", "float_array", count);
  // The runs, in order, make the whole list of key times.
  for (const std::string& run : keyTimes) stream.PutShared(run);
  WriteSourceEnd(stream, id, "-input", "float_array", count, "TIME", "float");
  // The output array stays open: PutChannelValues and then WriteAnimationEnd must follow.
  WriteSourceStart(stream, id, "-output", "float_array", count);
}

void PutChannelValues(ColladaStream& stream, const NodeKeys& keys, ColladaChannel channel,
                      std::size_t first, std::size_t count) {
  const int index = static_cast<int>(channel);
  // Channels 0 to 2 read the float locations; 3 to 5 read Rotation at index - 3, so the first
  // rotation channel reads pitch.
  if (index < 3) {
    const float* values = keys.Location[index].get() + first;
    return PutNumberList(stream, count, [values](std::size_t k) { return values[k]; });
  }
  const double* values = keys.Rotation[index - 3].get() + first;
  PutNumberList(stream, count, [values](std::size_t k) { return values[k]; });
}

void WriteAnimationEnd(ColladaStream& stream, std::string_view node, ColladaChannel channel,
                       std::size_t keys, const std::string& interpolations) {
  const std::string id = AnimationId(node, channel);
  const int32_t count = static_cast<int32_t>(keys);
  const ChannelNames& names = NamesOf(channel);

  // Closes the output array that WriteAnimationStart opened.
  WriteSourceEnd(stream, id, "-output", "float_array", count, names.Param, "float");
  WriteSourceStart(stream, id, "-interpolation", "Name_array", count);
  stream.PutShared(interpolations);
  WriteSourceEnd(stream, id, "-interpolation", "Name_array", count, "INTERPOLATION", "name");

  stream.Put("\t\t<sampler id=\"");
  stream.Put(id);
  stream.Put("-sampler\">");
  stream.EndLine();
  WriteSamplerInput(stream, "INPUT", id, "-input");
  WriteSamplerInput(stream, "OUTPUT", id, "-output");
  WriteSamplerInput(stream, "INTERPOLATION", id, "-interpolation");
  stream.WriteLine("\t\t</sampler>");

  // The target is the node id and its transform member, e.g. "Head/location.X".
  stream.Put("\t\t<channel source=\"#");
  stream.Put(id);
  stream.Put("-sampler\" target=\"");
  stream.Put(node);
  stream.Put("/");
  stream.Put(names.Target);
  stream.Put("\"/>");
  stream.EndLine();
  stream.WriteLine("\t</animation>");
}

}  // namespace telvane
