/*
 * Writes one COLLADA camera element line by line through a ColladaStream, and the headset camera
 * built from the headset description. Angles arrive in radians and are printed in degrees, scaled
 * in double by kDegreesPerRadian. Distances are printed unchanged. WriteHeadCamera turns the left
 * eye's tangents into angles through HeadCameraAngle and adds fixed clip distances.
 */
#include "export/collada_camera.h"

#include <cmath>

namespace telvane {

namespace {

// The headset camera's clip distances in metres, which WriteHeadCamera passes whatever the headset
// description holds.
constexpr float kHeadNearZ = 0.01f;
constexpr float kHeadFarZ = 100.0f;

// The float is widened before scaling, so the degree value is computed in double: 1.0f radian
// prints as 57.2958 under %g precision 6.
void WriteAngleLine(ColladaStream& stream, std::string_view open, float radians,
                    std::string_view close) {
  stream.Put(open);
  stream.PutNumber(static_cast<double>(radians) * kDegreesPerRadian);
  stream.Put(close);
  stream.EndLine();
}

// The metres go through the float overload of PutNumber, which prints the double the float widens
// to.
void WriteDistanceLine(ColladaStream& stream, std::string_view open, float metres,
                       std::string_view close) {
  stream.Put(open);
  stream.PutNumber(metres);
  stream.Put(close);
  stream.EndLine();
}

}  // namespace

void WriteCamera(ColladaStream& stream, std::string_view id, float horizontal, float vertical,
                 float nearZ, float farZ) {
  // id is written as both the id and the name attribute; the scene's instance_camera urls refer to
  // it as "#" followed by id.
  stream.Put("\t\t<camera id=\"");
  stream.Put(id);
  stream.Put("\" name=\"");
  stream.Put(id);
  stream.Put("\">");
  stream.EndLine();
  stream.WriteLine("\t\t\t<optics>");
  stream.WriteLine("\t\t\t\t<technique_common>");
  stream.WriteLine("\t\t\t\t\t<perspective>");
  WriteAngleLine(stream, "\t\t\t\t\t\t<xfov sid=\"xfov\">", horizontal, "</xfov>");
  WriteAngleLine(stream, "\t\t\t\t\t\t<yfov sid=\"yfov\">", vertical, "</yfov>");
  WriteDistanceLine(stream, "\t\t\t\t\t\t<znear sid=\"znear\">", nearZ, "</znear>");
  WriteDistanceLine(stream, "\t\t\t\t\t\t<zfar sid=\"zfar\">", farZ, "</zfar>");
  stream.WriteLine("\t\t\t\t\t</perspective>");
  stream.WriteLine("\t\t\t\t</technique_common>");
  stream.WriteLine("\t\t\t</optics>");
  stream.WriteLine("\t\t\t<extra>");
  stream.WriteLine("\t\t\t\t<technique profile=\"blender\">");
  stream.WriteLine("\t\t\t\t\t<shiftx sid=\"shiftx\" type=\"float\">0</shiftx>");
  stream.WriteLine("\t\t\t\t\t<shifty sid=\"shifty\" type=\"float\">0</shifty>");
  stream.WriteLine("\t\t\t\t\t<YF_dofdist sid=\"YF_dofdist\" type=\"float\">0</YF_dofdist>");
  stream.WriteLine("\t\t\t\t</technique>");
  stream.WriteLine("\t\t\t</extra>");
  stream.WriteLine("\t\t</camera>");
}

float HeadCameraAngle(float tangent) {
  return static_cast<float>(std::atan(static_cast<double>(tangent)));
}

void WriteHeadCamera(ColladaStream& stream, const ovrHmdDesc& desc) {
  // Only the left eye's limits are used: its LeftTan becomes the horizontal angle and its UpTan
  // the vertical one. A LeftTan of 1 gives atan(1), about 0.785398 radians, which prints as 45.
  const ovrFovPort& leftEye = desc.MaxEyeFov[ovrEye_Left];
  WriteCamera(stream, "Head-camera", HeadCameraAngle(leftEye.LeftTan),
              HeadCameraAngle(leftEye.UpTan), kHeadNearZ, kHeadFarZ);
}

}  // namespace telvane
