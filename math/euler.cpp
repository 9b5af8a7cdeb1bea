// Placeholder until the conversion lands.
#include "math/euler.h"

void EulerFromQuaternion(const ovrQuatf&, float* yaw, float* pitch, float* roll) {
  if (yaw) *yaw = 0;
  if (pitch) *pitch = 0;
  if (roll) *roll = 0;
}
