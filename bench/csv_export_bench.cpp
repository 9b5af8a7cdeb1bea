// Exporting a full-size recording (216,000 samples, four sensors, moving
// values) with the CSV writer, against a plain std::ofstream writer of the
// same bytes that flushes after every line and against "telvane export" of
// the same recording kept as a take (read a row at a time from disk, the
// target being at most 1.5 times the export from memory), in interleaved
// rounds; and how
// soon a cancelled export returns. Both files are compared once before
// timing; the run stops if they differ. TELVANE_BENCH_ROUNDS sets the number
// of rounds (5).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/export_command.h"
#include "bench/export_bench_rounds.h"
#include "capture/recorder.h"
#include "export/csv_export.h"
#include "takes/take_file.h"

namespace telvane {

namespace {

namespace fs = std::filesystem;

// Deterministic, varied values: slow sweeps, jitter and sign changes, so the
// numbers need every shape of text a real recording produces.
Recorder MovingRecording() {
  // Every value depends only on the index i, so each run builds the same recording and the check
  // below compares the same bytes each time.
  Recorder recorder = CreateRecorder();
  for (std::size_t i = 0; i < kInitialRecordingSamples; ++i) {
    TrackingSample s{};
    // Consecutive samples differ by 1/90 in t; sample 180 has t = 2.0.
    const double t = static_cast<double>(i) / 90.0;
    s.Time = static_cast<float>(t);
    // RemoteButtons changes in blocks of 45 samples: blocks 0, 3, 6 and so on give 0, the rest
    // 0x101; i = 100 is block 2, so it is nonzero.
    s.RemoteButtons = (i / 45) % 3 == 0 ? 0u : 0x101u;
    // The shifted product is cast to uint32_t, which keeps its low 32 bits, so TouchButtons
    // changes from one sample to the next.
    s.TouchButtons = static_cast<uint32_t>((i * 2654435761u) >> 20);
    // TouchTouches cycles through 0 to 4095.
    s.TouchTouches = static_cast<uint32_t>(i % 4096);
    for (int h = 0; h < 2; ++h) {
      // Hand 0 runs at 0.7 times t and hand 1 at 1.0 times t, so the two hands move out of step.
      const double phase = t * (0.7 + 0.3 * h);
      s.IndexTrigger[h] = static_cast<float>(0.5 + 0.5 * std::sin(phase * 3.0));
      // Negative sine values are clamped to 0, so HandTrigger also sits at exactly zero for
      // stretches.
      s.HandTrigger[h] = static_cast<float>(std::fmax(0.0, std::sin(phase * 1.3)));
      ovrPosef& pose = s.TrackingState.HandPoses[h].ThePose;
      // Hand 0 is centred at x = -0.25 and hand 1 at +0.25.
      pose.Position = {static_cast<float>((h ? 0.25 : -0.25) + 0.1 * std::sin(phase)),
                       static_cast<float>(1.1 + 0.05 * std::cos(phase * 2.0)),
                       static_cast<float>(-0.3 + 0.2 * std::sin(phase * 0.5))};
      const double angle = phase * 0.9;
      // Since 0.6² + 0.8² = 1, sin² + cos² makes these four components unit length for every
      // angle.
      pose.Orientation = {static_cast<float>(std::sin(angle) * 0.6),
                          static_cast<float>(std::sin(angle) * 0.8), 0.0f,
                          static_cast<float>(std::cos(angle))};
    }
    ovrPosef& head = s.TrackingState.HeadPose.ThePose;
    // The tiny amplitudes (1e-5 here, 1e-6 below) give numbers that default stream formatting
    // prints with an exponent; at t = 0, 1e-5 * cos(0) prints as 1e-05.
    head.Position = {static_cast<float>(0.01 * std::sin(t * 0.4)),
                     static_cast<float>(1.7 + 0.002 * std::sin(t * 5.0)),
                     static_cast<float>(1e-5 * std::cos(t))};
    head.Orientation = {
        static_cast<float>(0.05 * std::sin(t)), static_cast<float>(std::sin(t * 0.2)),
        static_cast<float>(1e-6 * std::cos(t * 3.0)), static_cast<float>(std::cos(t * 0.2))};
    // Four trackers fill the four Sensor column groups written in the baseline's header.
    s.TrackerCount = 4;
    for (int k = 0; k < 4; ++k) {
      ovrPosef& pose = s.TrackerPoses[k].Pose;
      const double jitter = 1e-4 * std::sin(t * 17.0 + k);
      // The sign choices put the four trackers at the four corners (±1.5, ±2.0), and the 1e-4
      // jitter changes their digits on every sample.
      pose.Position = {static_cast<float>((k % 2 ? 1.5 : -1.5) + jitter), 2.1f,
                       static_cast<float>((k < 2 ? 2.0 : -2.0) - jitter)};
      pose.Orientation = {0.0f, static_cast<float>(std::sin(0.4 + k * 1.57)), 0.0f,
                          static_cast<float>(std::cos(0.4 + k * 1.57) + jitter)};
      // The baseline writes only Pose; LeveledPose gets the same value.
      s.TrackerPoses[k].LeveledPose = pose;
    }
    AppendSample(recorder, s);
  }
  return recorder;
}

const Recorder& Recording() {
  // The static is built on the first call only, so every round and check shares one recording and
  // no timing includes building it.
  static const Recorder recording = MovingRecording();
  return recording;
}

// The straightforward writer: a binary std::ofstream, operator<< for every
// value and a flush after every line end.
void StreamExportCsv(const Recorder& recorder, const std::string& path) {
  // Binary mode writes "\r\n" exactly as given, with no newline translation.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "Time,RemoteButtons,TouchButtons,TouchTouches,LeftIndexTrigger,RightIndexTrigger,"
         "LeftHandTrigger,RightHandTrigger,LeftTouchPosX,LeftTouchPosY,LeftTouchPosZ,"
         "LeftTouchOrientationW,LeftTouchOrientationX,LeftTouchOrientationY,"
         "LeftTouchOrientationZ,RightTouchPosX,RightTouchPosY,RightTouchPosZ,"
         "RightTouchOrientationW,RightTouchOrientationX,RightTouchOrientationY,"
         "RightTouchOrientationZ,HeadPosX,HeadPosY,HeadPosZ,HeadOrientationW,HeadOrientationX,"
         "HeadOrientationY,HeadOrientationZ";
  for (int s = 0; s < 4; ++s) {
    out << ",Sensor" << s << "PosX, Sensor" << s << "PosY, Sensor" << s << "PosZ, Sensor" << s
        << "OrientationW, Sensor" << s << "OrientationX, Sensor" << s << "OrientationY, Sensor" << s
        << "OrientationZ";
  }
  // The flush here and after each row makes the baseline hand every line to the file separately.
  out << "\r\n" << std::flush;
  auto pose = [&out](const ovrPosef& p) {
    // Each of the seven values is followed by a comma, so every row ends with a comma before
    // "\r\n".
    out << p.Position.x << ',' << p.Position.y << ',' << p.Position.z << ',' << p.Orientation.w
        << ',' << p.Orientation.x << ',' << p.Orientation.y << ',' << p.Orientation.z << ',';
  };
  for (const TrackingSample& s : recorder.Samples) {
    out << s.Time << ',' << s.RemoteButtons << ',' << s.TouchButtons << ',' << s.TouchTouches << ','
        << s.IndexTrigger[0] << ',' << s.IndexTrigger[1] << ',' << s.HandTrigger[0] << ','
        << s.HandTrigger[1] << ',';
    pose(s.TrackingState.HandPoses[0].ThePose);
    pose(s.TrackingState.HandPoses[1].ThePose);
    pose(s.TrackingState.HeadPose.ThePose);
    // The loop stops at both TrackerCount and kMaxStoredTrackers, so a count above the stored
    // limit writes no more than kMaxStoredTrackers poses.
    for (uint32_t k = 0; k < s.TrackerCount && k < kMaxStoredTrackers; ++k) {
      pose(s.TrackerPoses[k].Pose);
    }
    out << "\r\n" << std::flush;
  }
}

std::string ReadFile(const fs::path& path) {
  // Reading in binary mode keeps the "\r\n" line ends, so the comparison is byte for byte.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

}  // namespace

}  // namespace telvane

int main(int argc, char** argv) {
  using namespace telvane;
  namespace bench = telvane::bench;
  // The recording is built here, before any check or timed round.
  const Recorder& recorder = Recording();

  // Both writers must write the same bytes, or the comparison means nothing.
  const fs::path ours = bench::ScratchFolder() / "check-writer.csv";
  const fs::path plain = bench::ScratchFolder() / "check-stream.csv";
  const Result<Exported> result = ExportCsv(recorder, ours.string());
  StreamExportCsv(recorder, plain.string());
  const std::string written = ReadFile(ours);
  // A failed ExportCsv and differing bytes both stop the run with exit code 1; the message shows
  // the export's error when there is one.
  if (!result.Ok || written != ReadFile(plain)) {
    std::fprintf(stderr, "the CSV writer and the stream baseline wrote different files (%s)\n",
                 result.Ok ? "compare them in the scratch folder" : result.Error.c_str());
    std::fprintf(stderr, "scratch folder: %s\n", bench::ScratchFolder().c_str());
    return 1;
  }
  fs::remove(ours);
  fs::remove(plain);
  // written.size() becomes outputSize below, the number of bytes the cache warm-up writes before
  // each timed run.
  std::printf("both writers wrote the same %zu bytes\n", written.size());
  std::fflush(stdout);

  const fs::path take = bench::ScratchFolder() / "take.telvane";
  {
    TakeInfo info;
    info.ProgramVersion = "bench";
    // WriteTake is given a std::vector, so the recorder's samples are copied into one.
    const std::vector<TrackingSample> samples(recorder.Samples.data(),
                                              recorder.Samples.data() + recorder.Samples.size());
    const Result<> kept = WriteTake(take.string(), info, samples);
    if (!kept.Ok) {
      std::fprintf(stderr, "cannot write the take: %s\n", kept.Error.c_str());
      return 1;
    }
  }
  const auto exportFromDisk = [&](const std::string& path) -> Result<> {
    CommandLine line;
    line.Command = CommandKind::Export;
    line.TakePath = take.string();
    line.CsvPath = path;
    // Any nonzero return from ExportTake becomes a failed Result, which the rounds report as an
    // error.
    if (ExportTake(line, stderr, false, nullptr) != 0) return Fail("telvane export failed");
    return Done{};
  };
  {
    const fs::path fromDisk = bench::ScratchFolder() / "check-disk.csv";
    // The export from the take must match the export from memory byte for byte before it is timed
    // against it.
    if (!exportFromDisk(fromDisk.string()).Ok || ReadFile(fromDisk) != written) {
      std::fprintf(stderr, "the export from the take wrote another file than from memory\n");
      return 1;
    }
    fs::remove(fromDisk);
  }

  // Each round runs these three writers in this order.
  bench::RegisterRounds({{"ExportCsv",
                          [&](const std::string& path) -> Result<> {
                            const Result<Exported> r = ExportCsv(recorder, path);
                            if (!r.Ok) return FailureOf(r);
                            return Done{};
                          }},
                         {"std::ofstream baseline",
                          [&](const std::string& path) -> Result<> {
                            StreamExportCsv(recorder, path);
                            return Done{};
                          }},
                         {"telvane export (from disk)", exportFromDisk}},
                        written.size());
  // The sample count lets each cancel round set Cancel once a quarter of the samples are done.
  bench::RegisterCancelRounds("ExportCsv", recorder.Samples.size(),
                              [&](const std::string& path, ExportControl* control) {
                                return ExportCsv(recorder, path, control);
                              });
  // "ExportCsv" names the writer whose minimum wall time the summary divides the other writers'
  // minima by.
  return bench::RunRounds(argc, argv, "ExportCsv");
}
