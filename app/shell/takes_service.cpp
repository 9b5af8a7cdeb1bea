#include "app/shell/takes_service.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "app/jobs/open_take_request.h"
#include "app/shell/app_state.h"
#include "capture/transport.h"
#include "panels/status_bar.h"

namespace telvane {

namespace {

// The take being recorded: its row says so and grows with the recording (the
// listing read its file while it was being written, maybe unfinished).
void ShowTheTakeBeingRecorded(const AppState& state, TakesWindowState& window) {
  const std::string& path = state.Exports.RecordingTake;
  const bool recording = state.Recorder.Mode == RecorderMode::Recording && !path.empty();
  for (TakeRow& row : window.Rows) {
    row.Recording = recording && row.Path == path;
    if (!row.Recording) continue;
    row.Problem.clear();
    char text[48];
    std::snprintf(text, sizeof text, "%.2f s", RecordingClock(state.Recorder));
    row.Duration = text;
    // The samples are on their way to disk, counted as they are taken.
    row.Samples = std::to_string(state.Recorder.Samples.empty() ? state.Recorder.TakenSamples
                                                                : state.Recorder.Samples.size());
    // A take named by its start ("2026-12-17T04-36-22Z") read before its
    // description was written: the start from its name.
    const std::string stem = std::filesystem::path(row.Path).stem().string();
    if (row.Start.empty() && stem.size() == 20 && stem[10] == 'T' && stem[19] == 'Z') {
      row.Start = stem.substr(0, 10) + " " + stem.substr(11, 2) + ":" + stem.substr(14, 2) + ":" +
                  stem.substr(17, 2);
    }
  }
  // The newest take first, as the listing orders the others.
  std::stable_partition(window.Rows.begin(), window.Rows.end(),
                        [](const TakeRow& row) { return row.Recording; });
}

}  // namespace

TakeRow RowOf(const TakeEntry& entry) {
  TakeRow row;
  row.Path = entry.Path;
  row.Name = ShownTakeName(entry);
  row.Problem = entry.Problem;
  row.Size = ByteSizeText(entry.Bytes);
  if (!entry.Problem.empty()) return row;
  row.Start = StartText(entry.CreatedUtc);
  char text[48];
  std::snprintf(text, sizeof text, "%.2f s", entry.Duration);
  row.Duration = text;
  row.Samples = std::to_string(entry.Samples);
  row.Runtime = entry.Runtime;
  return row;
}

void ServeTakesWindow(AppState& state) {
  TakesBrowser& browser = state.TakesBrowser;
  TakesWindowState& window = browser.Window;
  if (!browser.Job) {
    browser.Job = std::make_unique<TakesJob>();
    window.Folder = state.Takes.Folder;
    StartTakesJob(*browser.Job, state.Takes.Folder);
    window.RefreshRequested = true;
  }
  TakesJob& job = *browser.Job;
  // A take saved since the last listing shows up without asking.
  if (state.Playback.TakeLine != browser.TakeLineSeen) {
    browser.TakeLineSeen = state.Playback.TakeLine;
    window.RefreshRequested = true;
  }
  // So does a take that starts being recorded.
  if (state.Exports.RecordingTake != browser.RecordingSeen) {
    browser.RecordingSeen = state.Exports.RecordingTake;
    if (!browser.RecordingSeen.empty()) window.RefreshRequested = true;
  }
  if (std::exchange(window.RefreshRequested, false))
    AskTakesJob(job, {TakeActionKind::List, {}, {}});
  if (!window.RenamePath.empty()) {
    AskTakesJob(job, {TakeActionKind::Name, std::exchange(window.RenamePath, {}),
                      std::exchange(window.RenameTo, {})});
  }
  if (!window.DeletePath.empty()) {
    std::string path = std::exchange(window.DeletePath, {});
    if (path == state.Exports.RecordingTake) {
      window.Line = "Not deleted: it is the take being recorded";
    } else {
      AskTakesJob(job, {TakeActionKind::Delete, std::move(path), {}});
    }
  }
  if (!window.OpenRequested.empty()) {
    std::string path = std::exchange(window.OpenRequested, {});
    if (OpenOffered(state.Recorder, state.Playback)) {
      state.Playback.Request = FileRequest{FileRequestKind::OpenTake, std::move(path)};
    }
  }
  std::vector<TakeEntry> listing;
  std::string outcome;
  bool busy = false;
  if (TakeTakesListing(job, browser.ListingSeen, listing, outcome, busy)) {
    window.Rows.clear();
    for (const TakeEntry& entry : listing) window.Rows.push_back(RowOf(entry));
    window.Listed = true;
    if (!outcome.empty()) window.Line = outcome;
    // The recording in memory is called as its file is, after a rename too.
    for (const TakeRow& row : window.Rows) {
      if (row.Path == state.Playback.RecordingPath && row.Problem.empty()) {
        state.Playback.RecordingName = FileNameOf(row.Name);
      }
    }
  }
  window.Busy = busy;
  ShowTheTakeBeingRecorded(state, window);
}

}  // namespace telvane
