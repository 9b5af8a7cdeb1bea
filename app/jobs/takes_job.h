// The "Takes" window's work on the recordings folder, done on a thread of its
// own so that a frame never waits for the disk: listing the takes, naming
// one, deleting one. Each action is followed by a fresh listing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "takes/take_catalog.h"

namespace telvane {

enum class TakeActionKind { List, Name, Delete };

struct TakeAction {
  TakeActionKind Kind = TakeActionKind::List;
  std::string Path;  // Name, Delete
  std::string Name;  // Name
};

struct TakesJob {
  std::string Folder;
  std::mutex Lock;
  std::condition_variable Wake;
  std::deque<TakeAction> Pending;
  bool Quit = false;
  bool Busy = false;
  // Published under Lock: the newest listing (numbered, so that a frame sees
  // when it changed) and the outcome of the last name or delete.
  uint64_t ListingNumber = 0;
  std::vector<TakeEntry> Listing;
  std::string Outcome;
  std::thread Thread;

  TakesJob() = default;
  TakesJob(const TakesJob&) = delete;
  TakesJob& operator=(const TakesJob&) = delete;
  ~TakesJob();  // stops the thread after the action in hand
};

// Starts the thread for folder.
void StartTakesJob(TakesJob& job, const std::string& folder);

// Queues an action; it runs on the job's thread.
void AskTakesJob(TakesJob& job, TakeAction action);

// What the job published: when the listing's number differs from seen, the
// listing and the outcome of the name or delete before it (then seen is
// updated and true returned); and whether actions are pending or running.
bool TakeTakesListing(TakesJob& job, uint64_t& seen, std::vector<TakeEntry>& listing,
                      std::string& outcome, bool& busy);

}  // namespace telvane
