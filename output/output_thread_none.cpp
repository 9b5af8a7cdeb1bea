// The output thread of a build without live output: no thread is started,
// settings are taken as served at once and no sample is ever taken.
#include "output/output_thread.h"

namespace telvane {

void StartOutputThread(OutputThread& output) { output.Shared = std::make_unique<OutputShared>(); }

void StopOutputThread(OutputThread& output) {
  if (!output.Shared) return;
  std::lock_guard lock(output.Shared->Mutex);
  output.Shared->Quit = true;
}

uint64_t RequestOutput(OutputShared& shared, const OutputSettings& settings) {
  std::lock_guard lock(shared.Mutex);
  shared.Settings = settings;
  shared.Status.SettingsApplied = ++shared.SettingsNumber;
  return shared.SettingsNumber;
}

bool HandOver(OutputShared&, OutputFrame) { return false; }

bool HandOverLive(OutputShared&, const OutputFrame&) { return false; }

OutputStatus ReadOutputStatus(OutputShared& shared) {
  std::lock_guard lock(shared.Mutex);
  return shared.Status;
}

std::vector<int64_t> TakeOscLatencies(OutputShared&) { return {}; }

bool LiveOutputBuilt() { return false; }

}  // namespace telvane
