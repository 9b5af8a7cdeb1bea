// OSC output at 1000 samples per second with the full body (head, both
// hands, three sensors, five body trackers, both hands' 26 joints and the
// gaze), handed over as the capture thread does, to a UDP receiver on
// loopback. For each format, in interleaved rounds: the processor time of
// the hand-over (which sends) and of the output thread, as a share of one
// core, and the latency from hand-over to sent (p50, p99, max). Prints min
// and median over rounds. For scale, each round also measures what handing
// each sample to a thread of its own would cost before any sending: a thread
// woken for every sample through a lock and a condition variable that does
// nothing else.
//   osc_output_bench [SECONDS_PER_ROUND]   (TELVANE_BENCH_ROUNDS, default 5)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "output/output_thread.h"

namespace telvane {
namespace {

// The sample rate per second. The loops' period is 1,000,000,000 / kRate ns, which is 1 ms here.
constexpr int kRate = 1000;
constexpr uint32_t kSensors = 3;
constexpr uint32_t kTrackers = 5;
// snprintf copies each path into Serial, cutting it off if Serial is shorter.
constexpr const char* kTrackerSerials[kTrackers] = {
    "/user/vive_tracker_htcx/role/waist", "/user/vive_tracker_htcx/role/left_foot",
    "/user/vive_tracker_htcx/role/right_foot", "/user/vive_tracker_htcx/role/left_elbow",
    "/user/vive_tracker_htcx/role/right_elbow"};

// Converts a processor-time clock to seconds. It is called with the calling thread's own clock and
// with another thread's clock got from pthread_getcpuclockid.
double ThreadSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Each frame carries six devices (head, two hands, three sensors), five listed trackers, both
// hands' joints and the gaze. Every pose depends on t, so no two samples are alike.
OutputFrame Frame(double t) {
  OutputFrame frame;
  frame.Time = t;
  auto pose = [&](float phase) {
    ovrPosef p{};
    p.Orientation = {0.0f, std::sin(static_cast<float>(t) + phase) * 0.5f, 0.0f,
                     std::cos(static_cast<float>(t) + phase) * 0.5f};
    p.Position = {std::cos(static_cast<float>(t) + phase), 1.6f, std::sin(static_cast<float>(t))};
    return p;
  };
  frame.Devices[frame.DeviceCount++] = {OutputDeviceKind::Head, 0, pose(0.0f), 3};
  frame.Devices[frame.DeviceCount++] = {OutputDeviceKind::LeftHand, 0, pose(1.0f), 3};
  frame.Devices[frame.DeviceCount++] = {OutputDeviceKind::RightHand, 0, pose(2.0f), 3};
  for (uint32_t i = 0; i < kSensors; ++i) {
    frame.Devices[frame.DeviceCount++] = {OutputDeviceKind::Sensor, i,
                                          pose(3.0f + static_cast<float>(i)), 0x24};
  }
  for (uint32_t i = 0; i < kTrackers; ++i) {
    OutputListedDevice& tracker = frame.Listed[frame.ListedCount++];
    std::snprintf(tracker.Serial, sizeof tracker.Serial, "%s", kTrackerSerials[i]);
    tracker.Location = {kDeviceLocated, pose(6.0f + static_cast<float>(i)), {}, {}, 0.0f};
  }
  frame.HasHands = true;
  for (int hand = 0; hand < 2; ++hand) {
    frame.HandActive[hand] = true;
    for (int joint = 0; joint < kHandJointCount; ++joint) {
      // 30 * hand shifts the right hand's joint phases by 3.0 from the left's.
      frame.Joints[hand][joint] = {
          kDeviceLocated, pose(0.1f * static_cast<float>(joint + 30 * hand)), {}, {}, 0.01f};
    }
  }
  frame.HasGaze = true;
  frame.Gaze = {kDeviceLocated, pose(9.0f), {}, {}, 0.0f};
  // t * 10 steps every 0.1 s, so the button bits change ten times a second.
  frame.TouchButtons = static_cast<uint32_t>(t * 10) & 0x303;
  frame.IndexTrigger[0] = 0.5f;
  return frame;
}

// A UDP socket on a free loopback port that a thread empties.
struct Receiver {
  // The socket is made in the member initialiser, before the constructor body binds it.
  int Fd = socket(AF_INET, SOCK_DGRAM, 0);
  uint16_t Port = 0;
  std::atomic<bool> Stop{false};
  std::atomic<uint64_t> Datagrams{0};
  std::thread Thread;
  Receiver() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zero-filled port asks the system for a free one, and getsockname reads back which port
    // it chose.
    bind(Fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(Fd, reinterpret_cast<sockaddr*>(&address), &length);
    Port = ntohs(address.sin_port);
    Thread = std::thread([this] {
      char buffer[65536];
      // The 50 ms poll timeout bounds how long the destructor's join waits after Stop is set.
      while (!Stop) {
        pollfd waiting{Fd, POLLIN, 0};
        if (poll(&waiting, 1, 50) > 0 && recv(Fd, buffer, sizeof(buffer), 0) > 0) ++Datagrams;
      }
    });
  }
  ~Receiver() {
    Stop = true;
    Thread.join();
    close(Fd);
  }
};

struct RoundResult {
  double CoreShare = 0.0;                  // output thread and hand-over, of one core
  // Latencies are in milliseconds. Received counts datagrams, not samples.
  double P50 = 0.0, P99 = 0.0, Max = 0.0;  // milliseconds
  uint64_t Sent = 0, Received = 0, Dropped = 0;
};

RoundResult RunRound(OscFormat format, double seconds) {
  Receiver receiver;
  OutputThread output;
  StartOutputThread(output);
  // Latencies are kept only when asked for, and TakeOscLatencies reads them at the end.
  output.Shared->KeepLatencies = true;
  OutputSettings settings;
  settings.OscOn = true;
  settings.Osc = {"127.0.0.1", receiver.Port};
  settings.Format = format;
  const uint64_t number = RequestOutput(*output.Shared, settings);
  // Sending starts only once the output thread reports this request applied, so setting up is not
  // timed.
  while (ReadOutputStatus(*output.Shared).SettingsApplied < number) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  clockid_t outputClock{};
  pthread_getcpuclockid(output.Thread.native_handle(), &outputClock);

  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::nanoseconds(1000000000 / kRate);
  const int samples = static_cast<int>(seconds * kRate);
  double handOver = 0.0;
  const double outputStart = ThreadSeconds(outputClock);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < samples; ++i) {
    // Sleeping until an absolute time keeps late wake-ups from piling into drift. Sample i is due
    // at start + i ms.
    std::this_thread::sleep_until(start + i * period);
    const OutputFrame frame = Frame(static_cast<double>(i) / kRate);
    // The calling thread's own processor clock counts only the hand-over's work, not time spent
    // waiting.
    const double before = ThreadSeconds(CLOCK_THREAD_CPUTIME_ID);
    HandOver(*output.Shared, frame);
    handOver += ThreadSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  // The 50 ms pause lets the output thread finish the last samples before its clock is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const double outputSeconds = ThreadSeconds(outputClock) - outputStart;
  RoundResult result;
  const OutputStatus status = ReadOutputStatus(*output.Shared);
  std::vector<int64_t> latencies = TakeOscLatencies(*output.Shared);
  StopOutputThread(output);
  // Processor seconds over wall seconds. For example, 0.03 s over a 3 s round is 0.01, printed as
  // 1 %.
  result.CoreShare = (outputSeconds + handOver) / wall;
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    // The lower nearest rank. With 3000 latencies, q = 0.99 picks index floor(0.99 × 2999), which
    // is 2969. Dividing by 1e6 turns the values into milliseconds.
    auto at = [&](double q) {
      return static_cast<double>(latencies[static_cast<std::size_t>(
                 q * static_cast<double>(latencies.size() - 1))]) /
             1e6;
    };
    result.P50 = at(0.5);
    result.P99 = at(0.99);
    result.Max = static_cast<double>(latencies.back()) / 1e6;
  }
  result.Sent = status.SamplesSent;
  result.Dropped = status.SamplesDropped;
  // The 20 ms pause lets the receiver pick up the last datagrams before they are counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  result.Received = receiver.Datagrams;
  return result;
}

// The processor share of a thread woken kRate times a second that does
// nothing, plus the waking.
double WakeFloor(double seconds) {
  std::mutex mutex;
  std::condition_variable wake;
  uint64_t posted = 0;
  bool quit = false;
  std::thread sleeper([&] {
    uint64_t seen = 0;
    std::unique_lock lock(mutex);
    while (true) {
      // The predicate absorbs spurious wake-ups, and posts that arrive between wakes count as one,
      // so the thread does no work beyond waking.
      wake.wait(lock, [&] { return quit || posted != seen; });
      if (quit) return;
      seen = posted;
    }
  });
  clockid_t clock{};
  pthread_getcpuclockid(sleeper.native_handle(), &clock);
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::nanoseconds(1000000000 / kRate);
  const int samples = static_cast<int>(seconds * kRate);
  double waking = 0.0;
  const double sleeperStart = ThreadSeconds(clock);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < samples; ++i) {
    std::this_thread::sleep_until(start + i * period);
    const double before = ThreadSeconds(CLOCK_THREAD_CPUTIME_ID);
    {
      std::lock_guard lock(mutex);
      ++posted;
    }
    wake.notify_one();
    waking += ThreadSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double sleeperSeconds = ThreadSeconds(clock) - sleeperStart;
  {
    std::lock_guard lock(mutex);
    // Setting quit under the lock means the sleeper's predicate check cannot miss it.
    quit = true;
  }
  wake.notify_one();
  sleeper.join();
  return (sleeperSeconds + waking) / wall;
}

// For an even count this takes the upper middle value: with four values, index 2. Callers pass at
// least one value, since rounds is at least 1.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Min(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

}  // namespace
}  // namespace telvane

int main(int argc, char** argv) {
  using namespace telvane;
  // The first argument gives seconds per round, and the default is 3.
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  const char* roundsText = std::getenv("TELVANE_BENCH_ROUNDS");
  // The max with 1 turns zero, negative or non-numeric values into a single round.
  const int rounds = roundsText != nullptr ? std::max(1, std::atoi(roundsText)) : 5;
  const OscFormat formats[] = {OscFormat::Vmc, OscFormat::Telvane};
  std::vector<double> share[2], p50[2], p99[2], worst[2], floor;
  std::printf("OSC output at %d Hz, head, hands and %u trackers, %d rounds of %.1f s\n", kRate,
              kTrackers, rounds, seconds);
  for (int round = 0; round < rounds; ++round) {
    // Each round measures the floor first and then each format, so all three see similar machine
    // conditions.
    floor.push_back(100.0 * WakeFloor(seconds));
    std::printf("  round %d wake-only floor: %.2f %% of a core\n", round + 1, floor.back());
    for (int f = 0; f < 2; ++f) {
      const RoundResult r = RunRound(formats[f], seconds);
      share[f].push_back(100.0 * r.CoreShare);
      p50[f].push_back(r.P50);
      p99[f].push_back(r.P99);
      worst[f].push_back(r.Max);
      std::printf(
          "  round %d %-7s: %.2f %% of a core, latency p50 %.3f ms p99 %.3f ms max %.3f ms,"
          " %llu sent, %llu received, %llu dropped\n",
          round + 1, OscFormatName(formats[f]), 100.0 * r.CoreShare, r.P50, r.P99, r.Max,
          static_cast<unsigned long long>(r.Sent), static_cast<unsigned long long>(r.Received),
          static_cast<unsigned long long>(r.Dropped));
    }
  }
  // The summary prints min and median over rounds for each format, in the same order as formats[].
  for (int f = 0; f < 2; ++f) {
    std::printf(
        "%-7s: core share min %.2f %% median %.2f %%; latency p99 min %.3f ms median %.3f "
        "ms; p50 median %.3f ms; max median %.3f ms\n",
        OscFormatName(formats[f]), Min(share[f]), Median(share[f]), Min(p99[f]), Median(p99[f]),
        Median(p50[f]), Median(worst[f]));
  }
  std::printf("wake-only floor: min %.2f %% median %.2f %%\n", Min(floor), Median(floor));
  return 0;
}
