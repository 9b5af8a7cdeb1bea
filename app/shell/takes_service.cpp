#include "app/shell/takes_service.h"

#include <cstdio>
#include <utility>

#include "app/shell/app_state.h"
#include "panels/status_bar.h"

namespace telvane {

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
  }
  window.Busy = busy;
}

}  // namespace telvane
