/*
 * Collects what the status line shows from the capture state last seen, the recorder and the
 * takes. It first updates the measured capture rate, so it changes state as well as reading it.
 * The take's path and size are given only while recording with a writer still in the Writing
 * state.
 */
#include "app/shell/status_facts.h"

#include "app/shell/app_state.h"
#include "capture/transport.h"

namespace telvane {

StatusFacts GatherStatusFacts(AppState& state) {
  const CapturePublished& seen = state.Capture.Seen;
  MeasureRate(state.CaptureRate, seen.SamplesTaken, seen.LastTakenSeconds);
  StatusFacts facts;
  facts.LinkTitle = seen.Runtime.LinkTitle;
  facts.RuntimeVersion = seen.Runtime.Version;
  facts.RuntimeLost = seen.Runtime.RuntimeLost;
  facts.AskedRate = seen.Rate;
  facts.AchievedRate = state.CaptureRate.Achieved;
  facts.Transport = TransportStateText(state.Recorder, state.Paused, state.PlaybackTime);
  if (state.Recorder.Mode == RecorderMode::Recording && state.Takes.Current.Writer) {
    const TakeWriterStatus take = TakeStatus(*state.Takes.Current.Writer);
    if (take.State == TakeWriterState::Writing) {
      facts.TakePath = take.Path;
      facts.TakeBytes = take.Bytes;
    }
  }
  if (state.Takes.StatusLine.starts_with(NotKeptLine({})))
    facts.TakeProblem = state.Takes.StatusLine;
  facts.HasTiming = state.Playback.HasTiming;
  facts.Timing = state.Playback.Timing;
  return facts;
}

}  // namespace telvane
