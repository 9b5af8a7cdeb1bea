#include "export/collada_export.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "export/block_pipeline.h"
#include "export/collada_animation.h"
#include "export/collada_camera.h"
#include "export/collada_scene.h"
#include "export/collada_stream.h"
#include "export/output_file.h"

namespace telvane {

namespace {

// The largest TrackerCount of the recording. A sample never holds more than
// kMaxStoredTrackers sensors; the bound also keeps a damaged count from
// sending the sensor nodes past the sample's arrays.
int SensorCount(std::span<const TrackingSample> recording) {
  uint32_t largest = 0;
  for (const TrackingSample& sample : recording) largest = std::max(largest, sample.TrackerCount);
  return static_cast<int>(std::min(largest, kMaxStoredTrackers));
}

// The export time as an xs:dateTime in UTC, e.g. 2026-12-16T21:34:00Z.
bool FormatUtcTime(std::time_t time, char (&text)[32]) {
  std::tm utc{};
  if (gmtime_r(&time, &utc) == nullptr) return false;
  return std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) != 0;
}

void WriteHeader(ColladaStream& stream, const char* utcTime) {
  stream.WriteLine("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  stream.WriteLine(
      "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">");
  stream.WriteLine("<asset>");
  // The schema requires both times in every asset element.
  stream.Put("\t<created>");
  stream.Put(utcTime);
  stream.Put("</created>");
  stream.EndLine();
  stream.Put("\t<modified>");
  stream.Put(utcTime);
  stream.Put("</modified>");
  stream.EndLine();
  stream.WriteLine("\t<unit name=\"meter\" meter=\"1\"/>");
  stream.WriteLine("\t<up_axis>Y_UP</up_axis>");
  stream.WriteLine("</asset>");
}

// Sensor cameras describe the sensors of the first sample, whatever its
// TrackerCount says.
void WriteSensorCameras(ColladaStream& stream, const TrackingSample& first, int sensorCount) {
  for (int i = 0; i < sensorCount; ++i) {
    const ovrTrackerDesc& desc = first.TrackerDescs[i];
    WriteCamera(stream, "Sensor" + std::to_string(i) + "-camera", desc.FrustumHFovInRadians,
                desc.FrustumVFovInRadians, desc.FrustumNearZInMeters, desc.FrustumFarZInMeters);
  }
}

// The keys of every array are formatted in runs of at most this many: about
// 0.4 MB of text, so that a Cancel is seen within a few milliseconds.
constexpr std::size_t kKeysPerRun = 16384;

// The document as a sequence of blocks, R being the number of runs of keys:
//   0                    the head: asset, cameras, start of the animations
//   1 .. R               the runs of key times every input array shares
//   per node, 7 R blocks: the runs gathering the node's keys, then for each
//                        channel its R runs of output values, the first run
//                        opening the animation and the last one closing it
//   last                 end of the animations and the visual scene
// The keys of node n are gathered into buffer n % 2. The pipeline formats a
// block only once every block kBlockPipelineDepth before it has been
// written, so R is at least that depth: every output run then comes at least
// R blocks after the gathering run it reads, and the gathering runs of node
// n + 2 come 7 R blocks after the last reader of node n.
constexpr std::size_t kMinimumRuns = kBlockPipelineDepth;

struct ColladaDocument {
  std::span<const TrackingSample> Recording;
  const ovrHmdDesc& Desc;
  const char* UtcTime;
  int SensorCount = 0;
  std::size_t Runs = 1;
  std::vector<std::string> KeyTimes{};  // one text per run
  std::string Interpolations{};
  NodeKeys Keys[2]{};

  int Nodes() const { return kFirstSensorNode + SensorCount; }
  std::size_t BlocksPerNode() const { return (1 + kColladaChannels) * Runs; }
  std::size_t BlockCount() const { return 1 + Runs + Nodes() * BlocksPerNode() + 1; }
  // The runs split the keys evenly; a short recording has empty runs.
  std::size_t RunStart(std::size_t run) const { return Recording.size() * run / Runs; }
  std::size_t RunSize(std::size_t run) const { return RunStart(run + 1) - RunStart(run); }
};

void WriteHead(ColladaStream& stream, const ColladaDocument& doc) {
  WriteHeader(stream, doc.UtcTime);
  stream.WriteLine("\t<library_cameras>");
  if (doc.SensorCount > 0) WriteSensorCameras(stream, doc.Recording.front(), doc.SensorCount);
  WriteHeadCamera(stream, doc.Desc);
  stream.WriteLine("\t</library_cameras>");
  stream.WriteLine("<library_animations>");
}

void WriteTail(ColladaStream& stream, const ColladaDocument& doc) {
  stream.WriteLine("</library_animations>");
  stream.WriteLine("<library_visual_scenes>");
  stream.WriteLine("\t<visual_scene id=\"Scene\" name=\"Scene\">");
  WriteSceneNodes(stream, doc.SensorCount);
  stream.WriteLine("    </visual_scene>");
  stream.WriteLine("  </library_visual_scenes>");
  stream.WriteLine("  <scene>");
  stream.WriteLine("    <instance_visual_scene url=\"#Scene\"/>");
  stream.WriteLine("  </scene>");
  stream.WriteLine("</COLLADA>");
}

void FormatNodeBlock(ColladaDocument& doc, int node, std::size_t offset, TextBlock& block) {
  NodeKeys& keys = doc.Keys[node % 2];
  if (offset < doc.Runs) {
    const std::size_t run = offset;
    GatherNodeKeys(doc.Recording, node, doc.RunStart(run), doc.RunSize(run), keys);
    return;
  }
  const auto channel = static_cast<ColladaChannel>((offset - doc.Runs) / doc.Runs);
  const std::size_t run = (offset - doc.Runs) % doc.Runs;
  const std::string name = ColladaNodeName(node);
  ColladaStream stream{block};
  if (run == 0) WriteAnimationStart(stream, name, channel, doc.Recording.size(), doc.KeyTimes);
  PutChannelValues(stream, keys, channel, doc.RunStart(run), doc.RunSize(run));
  if (run + 1 == doc.Runs) {
    WriteAnimationEnd(stream, name, channel, doc.Recording.size(), doc.Interpolations);
  }
  block.Progress = doc.RunSize(run);
}

void FormatBlock(ColladaDocument& doc, std::size_t index, TextBlock& block) {
  ColladaStream stream{block};
  if (index == 0) return WriteHead(stream, doc);
  if (index + 1 == doc.BlockCount()) return WriteTail(stream, doc);
  if (index <= doc.Runs) {
    const std::size_t run = index - 1;
    return FormatKeyTimes(doc.Recording, doc.RunStart(run), doc.RunSize(run), doc.KeyTimes[run]);
  }
  const std::size_t nodeBlock = index - 1 - doc.Runs;
  FormatNodeBlock(doc, static_cast<int>(nodeBlock / doc.BlocksPerNode()),
                  nodeBlock % doc.BlocksPerNode(), block);
}

}  // namespace

Result<Exported> ExportCollada(std::span<const TrackingSample> recording, const ovrHmdDesc& desc,
                               const std::string& path, std::time_t exportTime,
                               ExportControl* control) {
  char utcTime[32];
  if (!FormatUtcTime(exportTime, utcTime)) return Fail("the export time is out of range");

  OutputFile file;
  if (Result<> opened = OpenOutputFile(file, path); !opened.Ok) return FailureOf(opened);

  ColladaDocument doc{recording, desc, utcTime};
  doc.SensorCount = SensorCount(recording);
  doc.Runs = std::max(kMinimumRuns, (recording.size() + kKeysPerRun - 1) / kKeysPerRun);
  doc.KeyTimes.resize(doc.Runs);
  doc.Interpolations = FormatInterpolations(recording.size());
  for (NodeKeys& keys : doc.Keys) keys = MakeNodeKeys(recording.size());

  const std::uint64_t unitsPerSample = static_cast<std::uint64_t>(doc.Nodes()) * kColladaChannels;
  Result<Exported> result =
      WriteBlocks(file, doc.BlockCount(), unitsPerSample, control,
                  [&doc](std::size_t index, TextBlock& block) { FormatBlock(doc, index, block); });
  if (!result.Ok) return result;
  if (Result<> finished = FinishOutputFile(file); !finished.Ok) return FailureOf(finished);
  return Exported{recording.size()};
}

}  // namespace telvane
