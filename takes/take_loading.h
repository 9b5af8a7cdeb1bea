// Loading a take file into the recorder, for Playback and the exports.
#pragma once

#include <string>
#include <vector>

#include "capture/recorder.h"
#include "takes/take_file.h"

namespace telvane {

// Reads the take at path and, only when that succeeds, makes its samples the
// recording (mode Live, cursor 0) and its description the take's info. On
// failure nothing changes and the result says why.
// The samples' timing goes to timing when given (none for a take without),
// their extra devices to devices.
Result<TakeRead> LoadTakeInto(const std::string& path, Recorder& recorder, TakeInfo& info,
                              std::vector<SampleTiming>* timing = nullptr,
                              DeviceTrack* devices = nullptr);

}  // namespace telvane
