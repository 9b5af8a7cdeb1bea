// Speed of the COLLADA export of a full recording (216,000 samples, four
// sensors, every pose moving), against a plain std::ofstream writer of the
// same bytes that formats with operator<< and flushes after every line, in
// interleaved rounds; and how soon a cancelled export returns.
// TELVANE_BENCH_ROUNDS sets the number of rounds (5).
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/export_bench_rounds.h"
#include "bench/moving_take.h"
#include "capture/tracking_sample.h"
#include "export/collada_export.h"
#include "math/euler.h"
#include "runtime/ovr_api.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_session.h"

namespace telvane {

namespace {

// Both writers stamp this one moment. The plain writer spells out the matching created and
// modified text, so changing this constant breaks the byte comparison unless those lines change
// with it.
constexpr std::time_t kExportTime = 1797456840;  // 2026-12-16T21:34:00Z
// Degrees per radian: the factor that both the cameras' fields of view and the three rotation
// channels are multiplied by before they are written.
constexpr double kDegrees = 57.29577957855229;

const std::vector<TrackingSample>& Recording() { return MovingTake(); }

// Opens the virtual session once, on first use, and keeps it for the whole run. The program aborts
// without a session because the check and every round need its headset description.
ovrSession Session() {
  static const ovrSession session = [] {
    const ovrSession s = OpenVirtualSession(VirtualHeadsetScenario{});
    if (s == nullptr) {
      std::fprintf(stderr, "no runtime session\n");
      std::abort();
    }
    return s;
  }();
  return session;
}

// Every file of the run lives in one temporary folder made on first call, and a name maps to the
// same path each time, so writing a name again overwrites its file.
std::string OutputPath(const char* name) {
  static const TempFolder folder("telvane-collada-bench");
  return folder / (std::string(name) + ".dae").c_str();
}

// The plain writer: one pass over the document as it reads, numbers through
// operator<< (a default stream formats as printf's %g), a flush after every
// line, Euler angles computed afresh for each channel.
void WriteCameraPlain(std::ofstream& out, const std::string& id, float h, float v, float nearZ,
                      float farZ) {
  // Every line ends in CR LF followed by a flush, so the baseline pays the per-line flush cost.
  auto line = [&out] { out << "\r\n" << std::flush; };
  out << "\t\t<camera id=\"" << id << "\" name=\"" << id << "\">";
  line();
  out << "\t\t\t<optics>";
  line();
  out << "\t\t\t\t<technique_common>";
  line();
  out << "\t\t\t\t\t<perspective>";
  line();
  // The radian field of view is widened to double before it becomes degrees, and it prints with
  // the stream's default format. CheckSameOutput requires these bytes to equal the export's.
  out << "\t\t\t\t\t\t<xfov sid=\"xfov\">" << static_cast<double>(h) * kDegrees << "</xfov>";
  line();
  out << "\t\t\t\t\t\t<yfov sid=\"yfov\">" << static_cast<double>(v) * kDegrees << "</yfov>";
  line();
  out << "\t\t\t\t\t\t<znear sid=\"znear\">" << nearZ << "</znear>";
  line();
  out << "\t\t\t\t\t\t<zfar sid=\"zfar\">" << farZ << "</zfar>";
  line();
  // The closing tags and the fixed extra block hold no computed numbers, so they are written as
  // literal lines.
  for (const char* text :
       {"\t\t\t\t\t</perspective>", "\t\t\t\t</technique_common>", "\t\t\t</optics>",
        "\t\t\t<extra>", "\t\t\t\t<technique profile=\"blender\">",
        "\t\t\t\t\t<shiftx sid=\"shiftx\" type=\"float\">0</shiftx>",
        "\t\t\t\t\t<shifty sid=\"shifty\" type=\"float\">0</shifty>",
        "\t\t\t\t\t<YF_dofdist sid=\"YF_dofdist\" type=\"float\">0</YF_dofdist>",
        "\t\t\t\t</technique>", "\t\t\t</extra>", "\t\t</camera>"}) {
    out << text;
    line();
  }
}

// One node's pose at one sample time; every channel of an animation is read from a vector of
// these.
struct PlainKey {
  double Time;
  ovrVector3f Position;
  ovrQuatf Orientation;
};

// Writes one channel's animation: three sources (key times, the values that value maps each key
// to, and an interpolation name per key), a sampler over them, and a channel aimed at node/target.
// Each array's count is the key count.
template <typename Value>
void WriteAnimationPlain(std::ofstream& out, const std::vector<PlainKey>& keys,
                         const std::string& times, const std::string& node, const char* suffix,
                         const char* param, const char* target, Value value) {
  auto line = [&out] { out << "\r\n" << std::flush; };
  const std::string a = node + "_" + suffix;
  const int n = static_cast<int>(keys.size());
  out << "\t<animation id=\"" << a << "\">";
  line();
  struct Source {
    const char* Suffix;
    const char* Array;
    const char* Param;
    const char* Type;
  };
  const Source sources[] = {{"-input", "float_array", "TIME", "float"},
                            {"-output", "float_array", param, "float"},
                            {"-interpolation", "Name_array", "INTERPOLATION", "name"}};
  // s picks the source being filled. At 0 the preformatted times go in, at 1 each key's value, and
  // at 2 LINEAR per key; every entry is followed by a space, so each array ends with one before
  // its closing tag.
  for (int s = 0; s < 3; ++s) {
    const Source& src = sources[s];
    out << "\t\t<source id=\"" << a << src.Suffix << "\">";
    line();
    out << "\t\t\t<" << src.Array << " id=\"" << a << src.Suffix << "-array\" count=\"" << n
        << "\">";
    if (s == 0) out << times;
    for (const PlainKey& key : keys) {
      if (s == 1) out << value(key) << " ";
      if (s == 2) out << "LINEAR ";
    }
    out << "</" << src.Array << ">";
    line();
    out << "\t\t\t<technique_common>";
    line();
    out << "\t\t\t\t<accessor source=\"#" << a << src.Suffix << "-array\" count=\"" << n
        << "\" stride=\"1\">";
    line();
    out << "\t\t\t\t\t<param name=\"" << src.Param << "\" type=\"" << src.Type << "\"/>";
    line();
    out << "\t\t\t\t</accessor>";
    line();
    out << "\t\t\t</technique_common>";
    line();
    out << "\t\t</source>";
    line();
  }
  out << "\t\t<sampler id=\"" << a << "-sampler\">";
  line();
  out << "\t\t\t<input semantic=\"INPUT\" source=\"#" << a << "-input\"/>";
  line();
  out << "\t\t\t<input semantic=\"OUTPUT\" source=\"#" << a << "-output\"/>";
  line();
  out << "\t\t\t<input semantic=\"INTERPOLATION\" source=\"#" << a << "-interpolation\"/>";
  line();
  out << "\t\t</sampler>";
  line();
  out << "\t\t<channel source=\"#" << a << "-sampler\" target=\"" << node << "/" << target
      << "\"/>";
  line();
  out << "\t</animation>";
  line();
}

// Each angle asks EulerFromQuaternion for one out-parameter only. Its out-parameters come in the
// order yaw, pitch, roll, with the other two passed as null.
float Pitch(const PlainKey& k) {
  float pitch;
  EulerFromQuaternion(k.Orientation, nullptr, &pitch, nullptr);
  return pitch;
}
float Roll(const PlainKey& k) {
  float roll;
  EulerFromQuaternion(k.Orientation, nullptr, nullptr, &roll);
  return roll;
}
float Yaw(const PlainKey& k) {
  float yaw;
  EulerFromQuaternion(k.Orientation, &yaw, nullptr, nullptr);
  return yaw;
}

// Writes the document top to bottom: the asset header, a camera for each sensor and one for the
// head, six animations per node, then the scene graph. The sensor count is the largest
// TrackerCount of any sample, while the cameras read the first sample's tracker descriptions.
void ExportPlain(const std::vector<TrackingSample>& recording, ovrSession session,
                 const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  auto line = [&out] { out << "\r\n" << std::flush; };
  auto text = [&](const char* t) {
    out << t;
    line();
  };
  uint32_t sensors = 0;
  for (const TrackingSample& s : recording) sensors = std::max(sensors, s.TrackerCount);
  text("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  text(
      "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">");
  text("<asset>");
  text("\t<created>2026-12-16T21:34:00Z</created>");
  text("\t<modified>2026-12-16T21:34:00Z</modified>");
  text("\t<unit name=\"meter\" meter=\"1\"/>");
  text("\t<up_axis>Y_UP</up_axis>");
  text("</asset>");
  text("\t<library_cameras>");
  for (uint32_t i = 0; i < sensors; ++i) {
    const ovrTrackerDesc& d = recording[0].TrackerDescs[i];
    WriteCameraPlain(out, "Sensor" + std::to_string(i) + "-camera", d.FrustumHFovInRadians,
                     d.FrustumVFovInRadians, d.FrustumNearZInMeters, d.FrustumFarZInMeters);
  }
  // The head camera takes the left eye's widest field of view: the arctangent of the left tangent
  // as horizontal and of the up tangent as vertical, with near and far fixed at 0.01 and 100.
  const ovrFovPort fov = ovr_GetHmdDesc(session).MaxEyeFov[0];
  WriteCameraPlain(out, "Head-camera", static_cast<float>(std::atan(double{fov.LeftTan})),
                   static_cast<float>(std::atan(double{fov.UpTan})), 0.01f, 100.0f);
  text("\t</library_cameras>");
  text("<library_animations>");
  // Reused for every node and overwritten key by key, so it is sized to the recording once.
  std::vector<PlainKey> keys(recording.size());
  // The key times are the same in every animation: formatted once, as the
  // export does.
  std::ostringstream timeText;
  // Each time is widened to double and followed by a space. This one string is written unchanged
  // into every animation's input array.
  for (const TrackingSample& s : recording) timeText << double{s.Time} << " ";
  const std::string times = std::move(timeText).str();
  // Nodes 0, 1 and 2 are Left, Right and Head; node 3 onward is Sensor0, Sensor1 and so on,
  // reading TrackerPoses[node - 3]. With four sensors the loop runs over seven nodes and writes 42
  // animations.
  for (uint32_t node = 0; node < 3 + sensors; ++node) {
    std::string name = node == 0 ? "Left" : node == 1 ? "Right" : node == 2 ? "Head" : "";
    if (node >= 3) name = "Sensor" + std::to_string(node - 3);
    for (size_t k = 0; k < recording.size(); ++k) {
      const TrackingSample& s = recording[k];
      const ovrPosef& pose = node == 0   ? s.TrackingState.HandPoses[0].ThePose
                             : node == 1 ? s.TrackingState.HandPoses[1].ThePose
                             : node == 2 ? s.TrackingState.HeadPose.ThePose
                                         : s.TrackerPoses[node - 3].Pose;
      keys[k] = {s.Time, pose.Position, pose.Orientation};
    }
    // The location channels swap axes. The written X is the pose's x, Y is minus its z, and Z is
    // its y, so a position (1, 2, 3) writes X 1, Y -3, Z 2.
    WriteAnimationPlain(out, keys, times, name, "location_X", "X", "location.X",
                        [](const PlainKey& k) { return k.Position.x; });
    WriteAnimationPlain(out, keys, times, name, "location_Y", "Y", "location.Y",
                        [](const PlainKey& k) { return -k.Position.z; });
    WriteAnimationPlain(out, keys, times, name, "location_Z", "Z", "location.Z",
                        [](const PlainKey& k) { return k.Position.y; });
    // The rotation channels are in degrees: X from pitch, Y from minus roll, and Z from yaw.
    WriteAnimationPlain(out, keys, times, name, "rotation_euler_X", "ANGLE", "rotationX.ANGLE",
                        [](const PlainKey& k) { return double{Pitch(k)} * kDegrees; });
    WriteAnimationPlain(out, keys, times, name, "rotation_euler_Y", "ANGLE", "rotationY.ANGLE",
                        [](const PlainKey& k) { return double{-Roll(k)} * kDegrees; });
    WriteAnimationPlain(out, keys, times, name, "rotation_euler_Z", "ANGLE", "rotationZ.ANGLE",
                        [](const PlainKey& k) { return double{Yaw(k)} * kDegrees; });
  }
  text("</library_animations>");
  text("<library_visual_scenes>");
  text("\t<visual_scene id=\"Scene\" name=\"Scene\">");
  // Writes the transforms whose sids the animation channels target (location, rotationZ,
  // rotationY, rotationX, scale), all starting at zero rotation and unit scale.
  auto transforms = [&] {
    text("        <translate sid=\"location\">0 0 0</translate>");
    text("        <rotate sid=\"rotationZ\">0 0 1 0</rotate>");
    text("        <rotate sid=\"rotationY\">0 1 0 0</rotate>");
    text("        <rotate sid=\"rotationX\">1 0 0 0</rotate>");
    text("        <scale sid=\"scale\">1 1 1</scale>");
  };
  // An inner node that holds a camera under a fixed matrix. Head and each sensor get one; the
  // hands get none.
  auto holder = [&](const std::string& id, const std::string& camera) {
    out << "\t      <node id=\"" << id << "\" name=\"" << id << "\" type=\"NODE\">";
    line();
    text("\t        <matrix sid=\"transform\">-1 0 0 0 0 0 1 0 0 1 0 0 0 0 0 1</matrix>");
    out << "\t\t\t<instance_camera url=\"#" << camera << "\"/>";
    line();
    text("\t     </node>");
  };
  for (const char* hand : {"Left", "Right"}) {
    out << "      <node id=\"" << hand << "\" name=\"" << hand << "\" type=\"NODE\">";
    line();
    transforms();
    text("      </node>");
  }
  text("      <node id=\"Head\" name=\"Head\" type=\"NODE\">");
  transforms();
  holder("HeadCamera", "Head-camera");
  text("      </node>");
  for (uint32_t i = 0; i < sensors; ++i) {
    const std::string m = "Sensor" + std::to_string(i);
    out << "      <node id=\"" << m << "\" name=\"" << m << "\" type=\"NODE\">";
    line();
    transforms();
    holder(m + "-inner", m + "-camera");
    text("      </node>");
  }
  text("    </visual_scene>");
  text("  </library_visual_scenes>");
  text("  <scene>");
  text("    <instance_visual_scene url=\"#Scene\"/>");
  text("  </scene>");
  text("</COLLADA>");
}

// Reads the whole file as bytes; a file that cannot be opened reads as empty.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both writers must produce the same bytes, or the comparison means nothing.
// Returns the size of the document.
std::uintmax_t CheckSameOutput() {
  // Both files are removed whatever the outcome. A failed export or any differing byte aborts
  // before timing begins, with the export's error text printed when it was the export that failed.
  const std::string ours = OutputPath("collada-bench-check");
  const std::string plain = OutputPath("collada-bench-plain-check");
  const Result<Exported> result =
      ExportCollada(Recording(), ovr_GetHmdDesc(Session()), ours, kExportTime);
  ExportPlain(Recording(), Session(), plain);
  const std::string written = ReadFile(ours);
  const bool same = result.Ok && written == ReadFile(plain);
  std::filesystem::remove(ours);
  std::filesystem::remove(plain);
  if (!same) {
    std::fprintf(stderr, "the export and the plain writer differ (%s)\n",
                 result.Ok ? "different bytes" : result.Error.c_str());
    std::abort();
  }
  std::printf("both writers wrote the same %zu bytes\n", written.size());
  std::fflush(stdout);
  return written.size();
}

}  // namespace

}  // namespace telvane

int main(int argc, char** argv) {
  using namespace telvane;
  namespace bench = telvane::bench;
  // The recording, the session and its headset description are made before any round, so round
  // times leave out setting them up. The document size from the check goes to RegisterRounds with
  // the writers.
  const std::vector<TrackingSample>& recording = Recording();
  const ovrHmdDesc desc = ovr_GetHmdDesc(Session());
  const std::uintmax_t size = CheckSameOutput();

  // The two writers run on the same recording and description. The plain one has no failure path,
  // so it always returns Done.
  bench::RegisterRounds({{"ExportCollada",
                          [&](const std::string& path) -> Result<> {
                            const Result<Exported> r =
                                ExportCollada(recording, desc, path, kExportTime);
                            if (!r.Ok) return FailureOf(r);
                            return Done{};
                          }},
                         {"std::ofstream baseline",
                          [&](const std::string& path) -> Result<> {
                            ExportPlain(recording, Session(), path);
                            return Done{};
                          }}},
                        size);
  // Cancel rounds pass an ExportControl through to ExportCollada, together with the recording's
  // sample count.
  bench::RegisterCancelRounds("ExportCollada", recording.size(),
                              [&](const std::string& path, ExportControl* control) {
                                return ExportCollada(recording, desc, path, kExportTime, control);
                              });
  return bench::RunRounds(argc, argv, "ExportCollada");
}
