#include "export/collada_export.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "export/collada_animation.h"
#include "export/collada_camera.h"
#include "export/collada_scene.h"
#include "export/collada_stream.h"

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

void WriteAnimations(ColladaStream& stream, std::span<const TrackingSample> recording,
                     int sensorCount) {
  PoseTrack track(recording.size());
  SetPoseTimes(track, recording);
  const TrackArrayText shared = FormatTrackArrays(track);
  for (int node = 0; node < kFirstSensorNode + sensorCount && !stream.Failed(); ++node) {
    SetNodePoses(track, recording, node);
    const std::string name = ColladaNodeName(node);
    WriteLocationAnimations(stream, track, shared, name);
    WriteRotationAnimations(stream, track, shared, name);
  }
}

}  // namespace

ExportResult ExportCollada(std::span<const TrackingSample> recording, ovrSession session,
                           const std::string& path, std::time_t exportTime) {
  return ExportCollada(recording, ovr_GetHmdDesc(session), path, exportTime);
}

ExportResult ExportCollada(std::span<const TrackingSample> recording, const ovrHmdDesc& headset,
                           const std::string& path, std::time_t exportTime) {
  char utcTime[32];
  if (!FormatUtcTime(exportTime, utcTime)) return {false, "The export time is out of range"};

  ColladaStream stream;
  OpenColladaStream(stream, path);
  if (stream.Failed()) return {false, stream.Error};

  const int sensorCount = SensorCount(recording);

  WriteHeader(stream, utcTime);
  stream.WriteLine("\t<library_cameras>");
  if (sensorCount > 0) WriteSensorCameras(stream, recording.front(), sensorCount);
  WriteHeadCamera(stream, headset);
  stream.WriteLine("\t</library_cameras>");

  stream.WriteLine("<library_animations>");
  WriteAnimations(stream, recording, sensorCount);
  stream.WriteLine("</library_animations>");

  stream.WriteLine("<library_visual_scenes>");
  stream.WriteLine("\t<visual_scene id=\"Scene\" name=\"Scene\">");
  WriteSceneNodes(stream, sensorCount);
  stream.WriteLine("    </visual_scene>");
  stream.WriteLine("  </library_visual_scenes>");
  stream.WriteLine("  <scene>");
  stream.WriteLine("    <instance_visual_scene url=\"#Scene\"/>");
  stream.WriteLine("  </scene>");
  stream.WriteLine("</COLLADA>");

  CloseColladaStream(stream);
  if (stream.Failed()) return {false, stream.Error};
  return {};
}

}  // namespace telvane
