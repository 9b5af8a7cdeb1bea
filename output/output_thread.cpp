/*
 * Runs live output. A handing-over thread sends OSC itself under the OscLink's mutex. One output
 * thread, woken through the shared condition variable, applies numbered settings, empties the ring
 * into a batch and feeds the Monado remote driver with the shared lock released. Settings pass
 * from RequestOutput through Settings and SettingsNumber to the thread, which swaps the OSC sender
 * and then publishes status. The two mutexes are never held together here: shared.Mutex guards
 * settings, ring and status, and OscLink::Mutex guards the sender, its error and latencies.
 */
#include "output/output_thread.h"

#include <pthread.h>

#include <chrono>
#include <utility>

#include "output/osc_sender.h"
#include "output/remote_feed.h"

namespace telvane {

namespace {

// How long to wait for a Monado remote driver to accept, and how often to
// try again after it went away.
constexpr double kRemoteConnectSeconds = 1.0;
// One second, in SteadyNanoseconds units, between connection attempts.
constexpr int64_t kRemoteRetryNanoseconds = 1000000000;

}  // namespace

struct OscLink {
  std::mutex Mutex;
  OscSender Sender;
  bool Open = false;
  std::string Error;  // the last error, "" when none since on
  std::vector<int64_t> Latencies;
};

namespace {

// The thread's own state.
struct OutputSide {
  OutputSettings Settings;
  // The number of the settings this thread last applied; 0 before any, which ApplySettings takes
  // as everything changed.
  uint64_t SettingsNumber = 0;
  RemoteFeed Remote;
  bool RemoteOpen = false;
  std::string RemoteError;
  int64_t NextRemoteTry = 0;
  std::vector<OutputFrame> Batch;
};

bool SameDestination(const Destination& a, const Destination& b) {
  return a.Host == b.Host && a.Port == b.Port;
}

// Opens the new sender apart and swaps it in, so that a sending thread never
// waits on a name lookup; the old one is closed outside the lock.
void ReplaceOscSender(OscLink& osc, const OutputSettings& settings) {
  OscSender sender;
  Result<> opened = Done{};
  if (settings.OscOn) opened = OpenOscSender(sender, settings.Osc, settings.Format);
  {
    std::lock_guard lock(osc.Mutex);
    std::swap(osc.Sender, sender);
    // Open needs both OscOn and a successful open; a failed open swaps in a closed sender together
    // with its error.
    osc.Open = settings.OscOn && opened.Ok;
    osc.Error = std::move(opened.Error);
  }
  CloseOscSender(sender);
}

void ApplySettings(OutputSide& side, OscLink& osc, const OutputSettings& settings) {
  const bool oscChanged = settings.OscOn != side.Settings.OscOn ||
                          !SameDestination(settings.Osc, side.Settings.Osc) ||
                          settings.Format != side.Settings.Format || side.SettingsNumber == 0;
  const bool remoteChanged = settings.RemoteOn != side.Settings.RemoteOn ||
                             !SameDestination(settings.Remote, side.Settings.Remote) ||
                             side.SettingsNumber == 0;
  side.Settings = settings;
  if (oscChanged) ReplaceOscSender(osc, settings);
  if (remoteChanged) {
    // A changed remote destination closes the feed and clears the retry time, so the new one is
    // tried at the next fed frame without waiting a second.
    CloseRemoteFeed(side.Remote);
    side.RemoteOpen = false;
    side.RemoteError.clear();
    side.NextRemoteTry = 0;
  }
}

void TryRemote(OutputSide& side, int64_t now) {
  if (side.RemoteOpen || now < side.NextRemoteTry) return;
  // The next attempt is scheduled before connecting, so a failed connect, which may wait up to
  // kRemoteConnectSeconds, is not retried for another second.
  side.NextRemoteTry = now + kRemoteRetryNanoseconds;
  const Result<> opened = OpenRemoteFeed(side.Remote, side.Settings.Remote, kRemoteConnectSeconds);
  side.RemoteOpen = opened.Ok;
  if (!opened.Ok) side.RemoteError = opened.Error;
}

void FeedBatch(OutputSide& side) {
  for (const OutputFrame& frame : side.Batch) {
    // Frames are consumed even while the feed is off or down; a failed feed closes the link, and
    // TryRemote reconnects at most once a second.
    if (side.Settings.RemoteOn) {
      TryRemote(side, SteadyNanoseconds());
      if (side.RemoteOpen) {
        const Result<> fed = FeedRemoteFrame(side.Remote, frame);
        if (!fed.Ok) {
          side.RemoteError = fed.Error;
          CloseRemoteFeed(side.Remote);
          side.RemoteOpen = false;
        }
      }
    }
  }
  side.Batch.clear();
}

void Publish(OutputSide& side, OutputShared& shared) {
  OutputStatus& status = shared.Status;
  status.SettingsApplied = side.SettingsNumber;
  status.SamplesDropped = shared.Dropped;
  status.RemoteConnected = side.RemoteOpen;
  status.RecordsFed = side.Remote.RecordsFed;
  status.RemoteError = side.RemoteError;
}

void SendOsc(OutputShared& shared, const OutputFrame& frame) {
  OscLink& osc = *shared.Osc;
  std::lock_guard lock(osc.Mutex);
  // A closed link drops the frame without an error. The whole send runs on the handing-over thread
  // under osc.Mutex, so ReplaceOscSender waits for it.
  if (!osc.Open) return;
  Result<> sent = SendOscFrame(osc.Sender, frame);
  if (!sent.Ok) {
    osc.Error = std::move(sent.Error);
  } else if (shared.KeepLatencies.load(std::memory_order_relaxed)) {
    osc.Latencies.push_back(SteadyNanoseconds() - frame.HandedOverAt);
  }
}

void RunOutput(OutputShared& shared) {
  pthread_setname_np(pthread_self(), kOutputThreadName);
  OutputSide side;
  std::unique_lock lock(shared.Mutex);
  while (true) {
    shared.Wake.wait(lock, [&] {
      return shared.Quit || shared.Count > 0 || shared.SettingsNumber != side.SettingsNumber;
    });
    // All shared state is read under the lock at once and the ring is emptied into Batch, so the
    // slow remote feed runs with shared.Mutex released while HandOver keeps queuing.
    const bool quit = shared.Quit;
    const bool newSettings = shared.SettingsNumber != side.SettingsNumber;
    const OutputSettings settings = shared.Settings;
    const uint64_t number = shared.SettingsNumber;
    while (shared.Count > 0) {
      side.Batch.push_back(shared.Ring[shared.Head]);
      shared.Head = (shared.Head + 1) % kOutputQueueCapacity;
      --shared.Count;
    }
    lock.unlock();
    if (newSettings) ApplySettings(side, *shared.Osc, settings);
    side.SettingsNumber = number;
    FeedBatch(side);
    lock.lock();
    Publish(side, shared);
    // On quit, the loop goes round again while frames queued during the last batch remain, so they
    // are fed too.
    if (quit && shared.Count == 0) break;
  }
  lock.unlock();
  // Default settings have OscOn false, so this swaps a closed sender in and closes the open one.
  ReplaceOscSender(*shared.Osc, {});
  CloseRemoteFeed(side.Remote);
}

}  // namespace

void StartOutputThread(OutputThread& output) {
  output.Shared = std::make_unique<OutputShared>();
  output.Shared->Osc = std::make_shared<OscLink>();
  output.Thread = std::thread(RunOutput, std::ref(*output.Shared));
}

void StopOutputThread(OutputThread& output) {
  if (!output.Shared) return;
  {
    std::lock_guard lock(output.Shared->Mutex);
    output.Shared->Quit = true;
    // Accepting goes false with Quit, so HandOver refuses new frames while the thread drains the
    // rest.
    output.Shared->Accepting = false;
  }
  output.Shared->Wake.notify_one();
  if (output.Thread.joinable()) output.Thread.join();
}

uint64_t RequestOutput(OutputShared& shared, const OutputSettings& settings) {
  uint64_t number = 0;
  {
    std::lock_guard lock(shared.Mutex);
    shared.Settings = settings;
    number = ++shared.SettingsNumber;
    // Accepting and Feeding change at once, before the thread applies the settings; until then
    // SendOsc finds the link not Open and sends nothing.
    shared.Accepting = settings.OscOn || settings.RemoteOn;
    shared.Feeding = settings.RemoteOn;
  }
  shared.Wake.notify_one();
  return number;
}

bool HandOver(OutputShared& shared, OutputFrame frame) {
  if (!shared.Accepting.load(std::memory_order_relaxed)) return false;
  if (frame.HandedOverAt == 0) frame.HandedOverAt = SteadyNanoseconds();
  SendOsc(shared, frame);
  if (!shared.Feeding.load(std::memory_order_relaxed)) return true;
  {
    std::lock_guard lock(shared.Mutex);
    // A full ring drops the frame being handed over and counts it; its OSC was already sent, yet
    // false is returned.
    if (shared.Count >= kOutputQueueCapacity) {
      ++shared.Dropped;
      return false;
    }
    // The free slot is Count places after Head, wrapping: Head 1020 and Count 10 give slot 6.
    shared.Ring[(shared.Head + shared.Count) % kOutputQueueCapacity] = frame;
    ++shared.Count;
  }
  shared.Wake.notify_one();
  return true;
}

bool HandOverLive(OutputShared& shared, const OutputFrame& frame) {
  if (!shared.LiveWanted.load(std::memory_order_relaxed)) return false;
  return HandOver(shared, frame);
}

OutputStatus ReadOutputStatus(OutputShared& shared) {
  // The settings' number first: the OSC link is swapped before it is
  // published, so the link read after it is at least as new.
  OutputStatus status;
  {
    std::lock_guard lock(shared.Mutex);
    status = shared.Status;
  }
  OscLink& osc = *shared.Osc;
  std::lock_guard lock(osc.Mutex);
  status.OscReady = osc.Open;
  status.SamplesSent = osc.Sender.SamplesSent;
  status.MessagesSent = osc.Sender.MessagesSent;
  status.OscError = osc.Error;
  return status;
}

std::vector<int64_t> TakeOscLatencies(OutputShared& shared) {
  OscLink& osc = *shared.Osc;
  std::lock_guard lock(osc.Mutex);
  return std::exchange(osc.Latencies, {});
}

bool LiveOutputBuilt() { return true; }

}  // namespace telvane
