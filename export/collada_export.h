// The recording as a COLLADA 1.4.1 scene: animated nodes for the hands, the
// head and every sensor, with cameras for the head and the sensors.
#pragma once

#include <ctime>
#include <span>
#include <string>

#include "capture/tracking_sample.h"
#include "export/export_result.h"
#include "runtime/ovr_api.h"

namespace telvane {

// exportTime is written, in UTC, as the document's created and modified time.
ExportResult ExportCollada(std::span<const TrackingSample> recording, ovrSession session,
                           const std::string& path, std::time_t exportTime);

// The same with the head camera from headset, the description of the headset
// the recording was made with.
ExportResult ExportCollada(std::span<const TrackingSample> recording, const ovrHmdDesc& headset,
                           const std::string& path, std::time_t exportTime);

}  // namespace telvane
