// The 26 joints of a hand in the order hand tracking reports them, their
// names and the joint each hangs from (the wrist is the root).
#pragma once

#include "records/tracked_devices.h"

namespace telvane {

inline constexpr const char* kHandJointNames[kHandJointCount] = {
    "palm",
    "wrist",
    "thumb_metacarpal",
    "thumb_proximal",
    "thumb_distal",
    "thumb_tip",
    "index_metacarpal",
    "index_proximal",
    "index_intermediate",
    "index_distal",
    "index_tip",
    "middle_metacarpal",
    "middle_proximal",
    "middle_intermediate",
    "middle_distal",
    "middle_tip",
    "ring_metacarpal",
    "ring_proximal",
    "ring_intermediate",
    "ring_distal",
    "ring_tip",
    "little_metacarpal",
    "little_proximal",
    "little_intermediate",
    "little_distal",
    "little_tip",
};

inline constexpr int kHandWristJoint = 1;

// The parent of each joint; -1 for the wrist. The palm and each finger's
// first joint hang from the wrist, every other joint from the one before it.
inline constexpr int kHandJointParents[kHandJointCount] = {
    1, -1, 1, 2, 3, 4, 1, 6, 7, 8, 9, 1, 11, 12, 13, 14, 1, 16, 17, 18, 19, 1, 21, 22, 23, 24,
};

inline constexpr const char* kHandNames[2] = {"left hand", "right hand"};

}  // namespace telvane
