/*
 * Runs the Takes window's folder actions on one worker thread, fed by a queue under Lock.
 * AskTakesJob queues an action and wakes the thread, and RunTakesJob performs one action at a time
 * outside the lock. It then lists the folder and publishes the listing under a new ListingNumber.
 * TakeTakesListing copies out whatever changed since the caller's number.
 */
#include "app/jobs/takes_job.h"

#include <utility>

#include "takes/take_database.h"
#include "takes/take_file.h"

namespace telvane {

namespace {

// Returns the status line for a name or delete, and an empty one for a plain listing.
std::string Perform(const TakeAction& action) {
  switch (action.Kind) {
    case TakeActionKind::List:
      return {};
    case TakeActionKind::Name: {
      const Result<> named = NameTake(action.Path, action.Name);
      if (!named.Ok) return "Not renamed: " + named.Error;
      return "Renamed " + Printable(action.Path) + " to " + Printable(action.Name);
    }
    case TakeActionKind::Delete: {
      const Result<> deleted = DeleteTake(action.Path);
      if (!deleted.Ok) return "Not deleted: " + deleted.Error;
      return "Deleted " + Printable(action.Path);
    }
  }
  return {};
}

void RunTakesJob(TakesJob& job) {
  for (;;) {
    TakeAction action;
    {
      std::unique_lock lock(job.Lock);
      // Quit wins over pending actions, so anything still queued is dropped.
      job.Wake.wait(lock, [&] { return job.Quit || !job.Pending.empty(); });
      if (job.Quit) return;
      action = std::move(job.Pending.front());
      job.Pending.pop_front();
      // Busy covers the stretch after the pop, when Pending is empty but the action still runs.
      job.Busy = true;
    }
    const std::string outcome = Perform(action);
    std::vector<TakeEntry> listing = ListTakes(job.Folder);
    std::lock_guard lock(job.Lock);
    // A listing request keeps the outcome of an earlier name or delete that has not been taken
    // yet.
    if (action.Kind != TakeActionKind::List) job.Outcome = outcome;
    job.Listing = std::move(listing);
    ++job.ListingNumber;
    job.Busy = false;
  }
}

}  // namespace

TakesJob::~TakesJob() {
  {
    std::lock_guard lock(Lock);
    Quit = true;
  }
  Wake.notify_all();
  if (Thread.joinable()) Thread.join();
}

void StartTakesJob(TakesJob& job, const std::string& folder) {
  job.Folder = folder;
  job.Thread = std::thread([&job] { RunTakesJob(job); });
}

void AskTakesJob(TakesJob& job, TakeAction action) {
  {
    std::lock_guard lock(job.Lock);
    // A listing already waiting serves this request too.
    if (action.Kind == TakeActionKind::List && !job.Pending.empty() &&
        job.Pending.back().Kind == TakeActionKind::List) {
      return;
    }
    job.Pending.push_back(std::move(action));
  }
  job.Wake.notify_all();
}

bool TakeTakesListing(TakesJob& job, uint64_t& seen, std::vector<TakeEntry>& listing,
                      std::string& outcome, bool& busy) {
  std::lock_guard lock(job.Lock);
  busy = job.Busy || !job.Pending.empty();
  if (job.ListingNumber == seen) return false;
  // The outcome is handed over once; the next listing shows none unless another action sets it.
  outcome = std::exchange(job.Outcome, {});
  seen = job.ListingNumber;
  listing = job.Listing;
  return true;
}

}  // namespace telvane
