// Live output. OSC datagrams go out on the thread that hands a sample over,
// without waiting: at a thousand samples a second, waking another thread for
// each would cost more than sending it. The output thread "telvane-output"
// resolves and opens the OSC link, and feeds a Monado remote driver, whose
// stream may have to wait: the samples for it are handed over through a
// short lock around a fixed ring. The windows send settings and read the
// status the thread publishes. Resolving and connecting happen on the output
// thread only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "output/destination.h"
#include "output/osc_format.h"
#include "output/output_frame.h"

namespace telvane {

inline constexpr const char* kOutputThreadName = "telvane-output";
// Samples waiting to be sent; when the thread falls this far behind, the
// newest sample is dropped and counted.
inline constexpr std::size_t kOutputQueueCapacity = 1024;
// The VMC protocol's usual receiving port.
inline constexpr uint16_t kDefaultOscPort = 39539;
inline constexpr uint16_t kDefaultRemotePort = 4242;

struct OutputSettings {
  bool OscOn = false;
  Destination Osc{"127.0.0.1", kDefaultOscPort};
  OscFormat Format = OscFormat::Vmc;
  bool RemoteOn = false;
  Destination Remote{"127.0.0.1", kDefaultRemotePort};
};

struct OutputStatus {
  uint64_t SettingsApplied = 0;  // the number of the last settings served
  bool OscReady = false;         // the OSC destination is resolved and open
  uint64_t SamplesSent = 0;
  uint64_t MessagesSent = 0;
  uint64_t SamplesDropped = 0;  // the queue was full
  std::string OscError;         // the last error, "" when none since on
  bool RemoteConnected = false;
  uint64_t RecordsFed = 0;
  std::string RemoteError;
};

// The OSC link that handing-over threads send on (output_thread.cpp).
struct OscLink;

struct OutputShared {
  std::mutex Mutex;
  std::condition_variable Wake;
  // Whether anything is on: the capture side hands nothing over otherwise.
  std::atomic<bool> Accepting{false};
  // Whether live samples go out (not while a take plays): set by the frame
  // loop, read by HandOverLive on the capture thread.
  std::atomic<bool> LiveWanted{true};
  // Whether samples go to the output thread for a Monado remote driver.
  std::atomic<bool> Feeding{false};
  // Null in a build without live output.
  std::shared_ptr<OscLink> Osc;
  OutputSettings Settings;
  uint64_t SettingsNumber = 0;
  bool Quit = false;
  // The queue for the remote driver: a ring of kOutputQueueCapacity frames.
  std::vector<OutputFrame> Ring = std::vector<OutputFrame>(kOutputQueueCapacity);
  std::size_t Head = 0;
  std::size_t Count = 0;
  uint64_t Dropped = 0;
  OutputStatus Status;
  // When set, each sample sent as OSC leaves its latency (nanoseconds from
  // hand-over to sent) for TakeOscLatencies; for measurements.
  std::atomic<bool> KeepLatencies{false};
};

struct OutputThread {
  std::unique_ptr<OutputShared> Shared;
  std::thread Thread;
};

void StartOutputThread(OutputThread& output);

// Ends the thread after the samples already handed over; waits for it.
void StopOutputThread(OutputThread& output);

// New settings; the thread opens and closes its links to match. Returns the
// settings' number, which OutputStatus::SettingsApplied reaches once served.
uint64_t RequestOutput(OutputShared& shared, const OutputSettings& settings);

// Hands one sample over: sends it as OSC when that is on (never waiting on
// the network, and not on a link being opened) and queues it for the remote
// driver when that is on. Nothing happens while output is off. Stamps
// frame's hand-over time when it has none. False when the sample was not
// taken (off, or dropped because the remote driver's queue is full).
bool HandOver(OutputShared& shared, OutputFrame frame);

// HandOver for a live sample from the capture thread: nothing while a take
// plays (LiveWanted false).
bool HandOverLive(OutputShared& shared, const OutputFrame& frame);

OutputStatus ReadOutputStatus(OutputShared& shared);

// The latencies kept since the last call (KeepLatencies).
std::vector<int64_t> TakeOscLatencies(OutputShared& shared);

// Whether this build sends live output at all. Without it (the Windows build,
// which has no liblo) the thread is a stand-in that sends nothing, and the
// windows and commands say so in this line.
bool LiveOutputBuilt();
inline constexpr const char* kNoLiveOutputText = "Live output is not part of this build.";

}  // namespace telvane
