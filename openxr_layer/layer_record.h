// Record mode: what the application was given, one sample per time it
// named, written as an ordinary take.
#pragma once

#include <openxr/openxr.h>

#include <cstdint>
#include <memory>
#include <string>

#include "capture/device_track.h"
#include "openxr_layer/replay_take.h"
#include "takes/take_writer.h"
#include "text/result.h"

namespace telvane {

// Everything of one sample, in the take's space (the application's stage).
struct RecordedFrame {
  double Seconds = 0.0;      // on the application's clock, since its time zero
  double RuntimeTime = 0.0;  // the same time on the runtime's clock
  ReplayLocation Devices[int(ReplayDevice::Count)];
  bool Hands[2] = {false, false};  // joints tracked
  ReplayLocation Joints[2][kHandJointCount];
  ReplayInputs Inputs;
};

struct LayerRecording {
  TakeWriterHandle Writer;
  DeviceTrack Devices;  // the table of devices met; the states of one frame at a time
  bool Open = false;    // a sample is being gathered for Time
  XrTime Time = 0;
  ReplayInputs Given;  // the inputs handed out since the sample opened
  int64_t Samples = 0;
};

// Starts writing a take at path, which must not exist yet.
Result<std::unique_ptr<LayerRecording>> StartLayerRecording(const std::string& path,
                                                            const std::string& runtimeName);

// The take's sample for a frame (and its devices, into readings).
TrackingSample SampleFromFrame(const RecordedFrame& frame, DeviceReadings& readings);

void AppendRecordedFrame(LayerRecording& recording, const RecordedFrame& frame);

// Writes what is left and completes the file; waits for the writer.
void FinishLayerRecording(LayerRecording& recording);

}  // namespace telvane
