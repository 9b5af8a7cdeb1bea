// The recording as a COLLADA 1.4.1 scene: animated nodes for the hands, the
// head and every sensor, with cameras for the head and the sensors.
#pragma once

#include <ctime>
#include <span>
#include <string>

#include "capture/tracking_sample.h"
#include "export/export_control.h"
#include "export/export_result.h"
#include "records/ovr_records.h"

namespace telvane {

// desc is the headset description the recording was made with (for a live
// session: ovr_GetHmdDesc(session)). exportTime is written, in UTC, as the
// document's created and modified time. control may be null. The file
// appears at path only once it is complete.
Result<Exported> ExportCollada(std::span<const TrackingSample> recording, const ovrHmdDesc& desc,
                               const std::string& path, std::time_t exportTime,
                               ExportControl* control = nullptr);

}  // namespace telvane
