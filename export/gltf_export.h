// The recording as a binary glTF 2.0 file (.glb): nodes for the hands, the
// head and every sensor, perspective cameras on the head and the sensors, and
// one animation with each node's translation and rotation keys.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "capture/device_track.h"
#include "capture/take_marker.h"
#include "capture/tracking_sample.h"
#include "export/export_control.h"
#include "export/export_result.h"
#include "records/ovr_records.h"

namespace telvane {

// The headset's camera comes from hmd, the description the recording was
// made with. control may be null. The file appears at path only once it is
// complete. Markers, when there are any, go in the animation's extras as
// "markers": [{"time": seconds on the keys' clock, "name": text}, ...].
// devices, when given, adds the trackers, the hands' joints and the gaze
// (see gltf_devices.h). Exported::DroppedKeys counts the keys left out, summed
// over the nodes: samples whose pose for a node was not finite or not a unit
// rotation, or whose time was not after the node's previous key.
Result<Exported> ExportGltf(std::span<const TrackingSample> samples, const ovrHmdDesc& hmd,
                            const std::string& path, ExportControl* control = nullptr,
                            std::span<const TakeMarker> markers = {},
                            const DeviceTrack* devices = nullptr);

}  // namespace telvane
