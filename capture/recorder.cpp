// Placeholder until the recorder lands.
#include "capture/recorder.h"

void CaptureSample(ovrSession, double time, TrackingSample& sample) {
  sample.Time = static_cast<float>(time);
}
Recorder CreateRecorder() {
  Recorder recorder;
  recorder.Samples.resize(kInitialRecordingSamples);
  return recorder;
}
TrackingSample Update(Recorder&, ovrSession, double, const TrackingSample& previous) {
  return previous;
}
void Clear(Recorder& recorder) { recorder.Samples.clear(); }
void AppendSample(Recorder& recorder, const TrackingSample& sample) {
  recorder.Samples.push_back(sample);
}
const TrackingSample& LookUpSample(Recorder& recorder, double) { return recorder.Samples[0]; }
