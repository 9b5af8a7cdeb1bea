// The node lines of the COLLADA visual scene: one node per animated thing,
// at rest (the animations drive it), with a camera holder below the head and
// below every sensor.
#pragma once

#include "export/collada_stream.h"

namespace telvane {

// The nodes "Left", "Right", "Head" and "Sensor0" to "Sensor<count-1>".
void WriteSceneNodes(ColladaStream& stream, int sensorCount);

}  // namespace telvane
