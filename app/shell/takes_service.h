// The shell's side of the "Takes" window: it hands the window's requests to
// the takes job, turns the job's listings into rows, and lists the folder
// again when a take was saved.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/jobs/takes_job.h"
#include "panels/takes_window.h"

namespace telvane {

struct AppState;

struct TakesBrowser {
  std::unique_ptr<TakesJob> Job;  // started when the window first shows
  TakesWindowState Window;
  uint64_t ListingSeen = 0;
  std::string TakeLineSeen;   // the Playback window's take line at the last listing
  std::string RecordingSeen;  // the take being recorded at the last listing
};

// Once a frame while the "Takes" window is shown, before it is drawn.
void ServeTakesWindow(AppState& state);

// "1.5 MB"-style size, "12.34 s" duration, and the other columns of a row.
TakeRow RowOf(const TakeEntry& entry);

}  // namespace telvane
