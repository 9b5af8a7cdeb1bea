#include "capture/recorder.h"

#include <algorithm>

namespace telvane {

Recorder CreateRecorder() {
  Recorder recorder;
  recorder.Samples = CreateSampleStorage(kInitialRecordingSamples);
  return recorder;
}

void Clear(Recorder& recorder) {
  EmptySampleStorage(recorder.Samples);
  recorder.TakenSamples = 0;
  recorder.TakenSeconds = 0.0f;
}

bool HasRecording(const Recorder& recorder) {
  return !recorder.Samples.empty() || recorder.TakenSamples > 0;
}

void DropRecording(Recorder& recorder) {
  recorder.Samples = SampleStorage{};
  recorder.TakenSamples = 0;
  recorder.TakenSeconds = 0.0f;
}

void AppendSample(Recorder& recorder, const TrackingSample& sample) {
  SampleStorage& samples = recorder.Samples;
  if (samples.size() == samples.capacity()) {
    const std::size_t capacity = samples.capacity();
    GrowSampleStorage(samples, capacity + (capacity > 1 ? capacity / 2 : 1));
  }
  PushSample(samples, sample);
}

RecordingView ViewRecording(const Recorder& recorder) { return ViewSamples(recorder.Samples); }

const TrackingSample& LookUpSample(Recorder& recorder, double time) {
  const SampleStorage& samples = recorder.Samples;
  const int32_t last = static_cast<int32_t>(samples.size()) - 2;  // the last sample a lookup yields
  auto timeOf = [&](int32_t k) { return static_cast<double>(samples[k].Time); };

  // Keep the walk inside the recording even if the cursor was left behind by a
  // recording that has since shrunk.
  int32_t i = std::clamp(recorder.Cursor, 0, last);
  // A valid walk takes at most one pass over the recording; the bound ends the
  // walk on times that are not in order (or not numbers), which would
  // otherwise step back and forth forever.
  for (std::size_t steps = 0; steps <= samples.size(); ++steps) {
    if (time >= timeOf(i)) {
      if (time < timeOf(i + 1)) break;
      ++i;
      if (i > last) {
        i = last;
        break;
      }
    } else {
      --i;
      if (i < 0) {
        i = 0;
        break;
      }
    }
  }
  recorder.Cursor = i;
  return samples[i];
}

TrackingSample Update(Recorder& recorder, ovrSession session, double time,
                      const TrackingSample& previous) {
  if (recorder.Mode == RecorderMode::Playback) {
    const std::size_t size = recorder.Samples.size();
    if (size >= 2) return LookUpSample(recorder, time);
    if (size == 1) {
      recorder.Cursor = 0;
      return recorder.Samples[0];
    }
    return previous;  // nothing recorded: the current sample stays
  }

  // The capture leaves the sensor entries behind its count as the destination
  // held them: the destination is the frame's current sample.
  TrackingSample sample = previous;
  CaptureSample(session, time, sample);
  if (recorder.Mode == RecorderMode::Recording) AppendSample(recorder, sample);
  return sample;
}

}  // namespace telvane
