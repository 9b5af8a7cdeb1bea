// Replay timing: a take is fed into a stand-in for the Monado remote driver
// (a TCP listener on loopback that stamps each whole record as it arrives),
// through the same pacing and feed as "telvane replay". Compares the fed
// stream's intervals with the take's: p50, p99 and max of the differences per
// round, then min and median over rounds; once as the records were sent (the
// feeding side's clock right after each send) and once as they arrived (which
// adds the receiving thread's own wake-up delays). Rounds alternate between
// the feeding thread at ordinary priority and with the real-time priority
// "telvane replay" asks for (RequestTimelyScheduling; where the system does
// not allow it, both rows are alike). The take has 90 Hz samples with
// up to 2 ms of jitter, so that following the take differs from a fixed rate.
//   replay_timing_bench [SECONDS_PER_ROUND]   (TELVANE_BENCH_ROUNDS, default 5)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "output/remote_feed.h"
#include "output/remote_record.h"
#include "output/take_pacing.h"
#include "output/timely_scheduling.h"

namespace telvane {
namespace {

std::vector<TrackingSample> JitteredTake(double seconds) {
  std::vector<TrackingSample> samples(static_cast<std::size_t>(seconds * 90.0));
  uint32_t state = 12345;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    const double jitter = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.004;
    samples[i].Time = static_cast<float>(static_cast<double>(i) / 90.0 + (i > 0 ? jitter : 0.0));
    ovrTrackingState& tracking = samples[i].TrackingState;
    tracking.StatusFlags = 3;
    tracking.HandStatusFlags[0] = tracking.HandStatusFlags[1] = 3;
    tracking.HeadPose.ThePose.Orientation.w = 1.0f;
    tracking.HeadPose.ThePose.Position = {std::cos(samples[i].Time), 1.6f,
                                          std::sin(samples[i].Time)};
    tracking.HandPoses[0].ThePose.Orientation.w = 1.0f;
    tracking.HandPoses[1].ThePose.Orientation.w = 1.0f;
  }
  return samples;
}

struct Spread {
  double P50 = 0.0, P99 = 0.0, Max = 0.0;  // milliseconds
};

struct Round {
  Spread Sent, Arrived;
  std::size_t Records = 0;
};

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The differences between the stamps' intervals and the take's.
Spread Compare(const std::vector<double>& stamps, const std::vector<TrackingSample>& take) {
  std::vector<double> differences;
  for (std::size_t i = 1; i < stamps.size() && i < take.size(); ++i) {
    const double fed = stamps[i] - stamps[i - 1];
    const double recorded = static_cast<double>(take[i].Time) - take[i - 1].Time;
    differences.push_back(std::fabs(fed - recorded) * 1000.0);
  }
  std::sort(differences.begin(), differences.end());
  Spread spread;
  if (!differences.empty()) {
    spread.P50 = differences[differences.size() / 2];
    spread.P99 = differences[static_cast<std::size_t>(0.99 * (differences.size() - 1))];
    spread.Max = differences.back();
  }
  return spread;
}

Round RunRound(const std::vector<TrackingSample>& take, bool timely) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  listen(listener, 1);
  socklen_t length = sizeof(address);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const uint16_t port = ntohs(address.sin_port);

  std::vector<double> arrivals;
  arrivals.reserve(take.size());
  std::thread driver([&] {
    const int connection = accept(listener, nullptr, nullptr);
    RemoteRecord record{};
    std::size_t got = 0;
    while (true) {
      const ssize_t n = read(connection, record.data() + got, record.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      if (got == record.size()) {
        arrivals.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
        got = 0;
      }
    }
    close(connection);
  });

  RemoteFeed feed;
  if (!OpenRemoteFeed(feed, {"127.0.0.1", port}, 2.0).Ok) {
    std::fprintf(stderr, "cannot connect to the stand-in driver\n");
    std::exit(1);
  }
  std::atomic<bool> stop{false};
  std::vector<double> sent;
  sent.reserve(take.size());
  std::thread feeder([&] {
    if (timely && !RequestTimelyScheduling()) {
      std::fprintf(stderr, "real-time priority not allowed here\n");
    }
    (void)PlayAtTakeTiming(take, false, std::nullopt, stop, [&](const TrackingSample& sample) {
      Result<> fed = FeedRemoteFrame(feed, FrameFromSample(sample));
      sent.push_back(Now());
      return fed;
    });
  });
  feeder.join();
  CloseRemoteFeed(feed);
  driver.join();
  close(listener);

  Round round;
  round.Records = arrivals.size();
  round.Sent = Compare(sent, take);
  round.Arrived = Compare(arrivals, take);
  return round;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace
}  // namespace telvane

int main(int argc, char** argv) {
  using namespace telvane;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const char* roundsText = std::getenv("TELVANE_BENCH_ROUNDS");
  const int rounds = roundsText != nullptr ? std::max(1, std::atoi(roundsText)) : 5;
  const std::vector<TrackingSample> take = JitteredTake(seconds);
  std::printf("Replay timing: %zu samples (%.1f s at 90 Hz with jitter), %d rounds\n", take.size(),
              seconds, rounds);
  std::vector<double> sentP99[2], sentP50[2], arrivedP99[2], arrivedP50[2];
  const char* const names[2] = {"ordinary", "timely"};
  for (int i = 0; i < rounds; ++i) {
    for (int t = 0; t < 2; ++t) {
      const Round round = RunRound(take, t == 1);
      sentP99[t].push_back(round.Sent.P99);
      sentP50[t].push_back(round.Sent.P50);
      arrivedP99[t].push_back(round.Arrived.P99);
      arrivedP50[t].push_back(round.Arrived.P50);
      std::printf(
          "  round %d %-8s: %zu records; |fed interval - take interval| as sent: p50 "
          "%.3f p99 %.3f max %.3f ms; as arrived: p50 %.3f p99 %.3f max %.3f ms\n",
          i + 1, names[t], round.Records, round.Sent.P50, round.Sent.P99, round.Sent.Max,
          round.Arrived.P50, round.Arrived.P99, round.Arrived.Max);
    }
  }
  for (int t = 0; t < 2; ++t) {
    std::printf(
        "%-8s as sent: p99 min %.3f ms median %.3f ms, p50 median %.3f ms; as arrived: "
        "p99 min %.3f ms median %.3f ms\n",
        names[t], *std::min_element(sentP99[t].begin(), sentP99[t].end()), Median(sentP99[t]),
        Median(sentP50[t]), *std::min_element(arrivedP99[t].begin(), arrivedP99[t].end()),
        Median(arrivedP99[t]));
  }
  return 0;
}
