/*
 * Writes the node elements of the visual scene. Left and Right get only rest transforms. Head and
 * each sensor also get a child node that instances the camera of the matching id. Node names come
 * from ColladaNodeName, so they follow the same node numbering as the animations.
 */
#include "export/collada_scene.h"

#include <string>
#include <string_view>

#include "export/collada_animation.h"

namespace telvane {

namespace {

// The transform elements the animations address, at rest.
void WriteRestTransforms(ColladaStream& stream) {
  // Translate comes first, then the Z, Y and X rotations. Each rotate lists an axis and then an
  // angle in degrees, zero at rest. Scale stays 1 1 1.
  stream.WriteLine("        <translate sid=\"location\">0 0 0</translate>");
  stream.WriteLine("        <rotate sid=\"rotationZ\">0 0 1 0</rotate>");
  stream.WriteLine("        <rotate sid=\"rotationY\">0 1 0 0</rotate>");
  stream.WriteLine("        <rotate sid=\"rotationX\">1 0 0 0</rotate>");
  stream.WriteLine("        <scale sid=\"scale\">1 1 1</scale>");
}

// id fills both the id and the name attribute, so a reference by url (#id) and one by name agree.
void WriteNodeOpen(ColladaStream& stream, std::string_view indent, std::string_view id) {
  stream.Put(indent);
  stream.Put("<node id=\"");
  stream.Put(id);
  stream.Put("\" name=\"");
  stream.Put(id);
  stream.Put("\" type=\"NODE\">");
  stream.EndLine();
}

// A child node that turns the camera to look along the parent's view axis.
void WriteCameraHolder(ColladaStream& stream, std::string_view id, std::string_view camera) {
  WriteNodeOpen(stream, "\t      ", id);
  // COLLADA reads this matrix row by row. It maps x to -x and exchanges y and z, a proper
  // rotation, so the camera's -Z view direction becomes the parent's -Y.
  stream.WriteLine("\t        <matrix sid=\"transform\">-1 0 0 0 0 0 1 0 0 1 0 0 0 0 0 1</matrix>");
  stream.Put("\t\t\t<instance_camera url=\"#");
  stream.Put(camera);
  stream.Put("\"/>");
  stream.EndLine();
  stream.WriteLine("\t     </node>");
}

void WriteHandNode(ColladaStream& stream, std::string_view name) {
  WriteNodeOpen(stream, "      ", name);
  WriteRestTransforms(stream);
  stream.WriteLine("      </node>");
}

void WriteCameraNode(ColladaStream& stream, std::string_view name, std::string_view holder,
                     std::string_view camera) {
  WriteNodeOpen(stream, "      ", name);
  WriteRestTransforms(stream);
  WriteCameraHolder(stream, holder, camera);
  stream.WriteLine("      </node>");
}

}  // namespace

void WriteSceneNodes(ColladaStream& stream, int sensorCount) {
  WriteHandNode(stream, ColladaNodeName(kLeftNode));
  WriteHandNode(stream, ColladaNodeName(kRightNode));
  WriteCameraNode(stream, ColladaNodeName(kHeadNode), "HeadCamera", "Head-camera");
  // A sensorCount of zero writes only Left, Right and Head. Sensor i is node kFirstSensorNode + i,
  // with holder "Sensor<i>-inner" and camera "Sensor<i>-camera", the ids WriteSensorCameras gives.
  for (int i = 0; i < sensorCount; ++i) {
    const std::string name = ColladaNodeName(kFirstSensorNode + i);
    WriteCameraNode(stream, name, name + "-inner", name + "-camera");
  }
}

}  // namespace telvane
