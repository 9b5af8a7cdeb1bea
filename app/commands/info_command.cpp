/*
 * Prints a take's metadata and tracking figures, reading the file once through ScanTake and
 * feeding each batch of samples into a statistics accumulator as it arrives. The accumulator
 * starts with no stated rate and no timing; it learns both only after the scan, once the metadata
 * has been read. SummariseStatistics then turns it into figures. These reach out either as one
 * indented JSON document or as escaped text lines.
 */
#include "app/commands/info_command.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "quality/statistics_text.h"
#include "quality/take_statistics.h"
#include "takes/take_database.h"
#include "takes/take_file.h"
#include "text/printable_text.h"
#include "text/report.h"

namespace telvane {

namespace {

// The headset's names are fixed-size char arrays that may fill the array with no terminator.
// strnlen stops at size, so an array of N bytes with no zero yields N characters rather than a
// read past its end.
std::string Bounded(const char* text, std::size_t size) { return {text, strnlen(text, size)}; }

// Absent figures become JSON null rather than being left out, so every key is present in each
// document.
nlohmann::json Optional(const std::optional<double>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Keys carry their units in the name (_s, _m, _hz). timing is null rather than zeros for a take
// without timing, so a reader can tell "not recorded" from "none late".
nlohmann::json StatisticsJson(const TakeStatistics& stats) {
  nlohmann::json devices = nlohmann::json::array();
  for (const DeviceStatistics& d : stats.Devices) {
    devices.push_back({{"device", TrackedDeviceKey(d.Device)},
                       {"name", TrackedDeviceName(d.Device)},
                       {"position_tracked_share", d.PositionTrackedShare},
                       {"orientation_tracked_share", d.OrientationTrackedShare},
                       {"longest_position_loss_s", d.LongestPositionLoss},
                       {"longest_orientation_loss_s", d.LongestOrientationLoss},
                       {"still_spans", d.StillSpans},
                       {"still_s", d.StillSeconds},
                       {"jitter_m", Optional(d.Jitter)},
                       {"largest_speed_m_per_s", Optional(d.LargestSpeed)}});
  }
  nlohmann::json timing = nullptr;
  if (stats.TimingRecorded) {
    timing = {{"late", stats.LateSamples},
              {"filled", stats.FilledSamples},
              {"missing", stats.MissingSamples}};
  }
  return {{"duration_s", stats.Duration},
          {"samples", stats.Samples},
          {"stated_rate_hz", Optional(stats.StatedRate)},
          {"achieved_rate_hz", Optional(stats.AchievedRate)},
          {"interval_s",
           {{"p50", Optional(stats.IntervalP50)},
            {"p99", Optional(stats.IntervalP99)},
            {"max", Optional(stats.IntervalMax)}}},
          {"timing", timing},
          {"devices", devices}};
}

}  // namespace

int DescribeTake(const CommandLine& line, std::FILE* out, std::FILE* errors) {
  // One pass over the rows: a take of hours is never held in memory.
  TakeInfo info;
  // The reader hands on timing only for takes that kept it (recorded at a
  // stated rate); the late, filled and missing counts come from its flags.
  StatisticsAccumulator accumulator = StartStatistics(std::nullopt, false);
  // ScanTake fills info from the take's metadata and calls the lambda with batches of samples and
  // their timing. The accumulator, captured by reference, gathers them all.
  const Result<TakeRead> read =
      ScanTake(line.TakePath, info,
               [&](std::span<const TrackingSample> samples, std::span<const SampleTiming> timing) {
                 AddSamples(accumulator, samples, timing);
               });
  // A failed read gives exit code 1 with nothing on out. A read that only left out damaged rows
  // still succeeds and goes on after the warning.
  if (!read.Ok) {
    Report(read.Error, errors);
    return 1;
  }
  // Rows left out for damage: the figures are those of the rest.
  if (!read.Value.Warning.empty()) {
    Report(Printable(line.TakePath) + ": " + read.Value.Warning, errors);
  }
  // The rate, and whether the rows carry timing, are known once the
  // metadata is read.
  accumulator.StatedRate = info.CaptureRate;
  // Timing counts are kept only for format version 3 or later with a stated capture rate. For
  // example, a version-2 take at 90 Hz shows its rate but null timing.
  accumulator.TimingRecorded = info.FormatVersion >= 3 && info.CaptureRate.has_value();
  const TakeStatistics stats = SummariseStatistics(accumulator);
  const std::string product = Bounded(info.HmdDesc.ProductName, sizeof info.HmdDesc.ProductName);
  const std::string maker = Bounded(info.HmdDesc.Manufacturer, sizeof info.HmdDesc.Manufacturer);

  if (line.Json) {
    const nlohmann::json document = {
        {"take", line.TakePath},
        {"format_version", info.FormatVersion},
        {"program", info.ProgramVersion},
        {"runtime", {{"link", info.RuntimeLink}, {"version", info.RuntimeVersion}}},
        {"created", info.CreatedUtc},
        {"headset",
         {{"product", product},
          {"manufacturer", maker},
          {"resolution", {info.HmdDesc.Resolution.w, info.HmdDesc.Resolution.h}},
          {"refresh_rate_hz", info.HmdDesc.DisplayRefreshRate}}},
        {"statistics", StatisticsJson(stats)}};
    // error_handler_t::replace puts the replacement character in place of invalid UTF-8 in the
    // take's strings instead of letting dump throw, so a damaged take still prints.
    const std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(out, "%s\n", text.c_str());
    return 0;
  }
  // The take's own texts come from a file that may have been crafted: they
  // reach the terminal escaped.
  const auto shown = [](const std::string& text) { return PrintableLine(text, 200); };
  std::fprintf(out, "Take: %s\n", Printable(line.TakePath).c_str());
  std::fprintf(out, "Program: %s\n", shown(info.ProgramVersion).c_str());
  std::fprintf(out, "Runtime: %s, %s\n", shown(info.RuntimeLink).c_str(),
               shown(info.RuntimeVersion).c_str());
  std::fprintf(out, "Created: %s\n", shown(info.CreatedUtc).c_str());
  // The refresh rate is cast to double to match %g, whatever its declared type.
  std::fprintf(out, "Headset: %s (%s), %dx%d, %g Hz\n", shown(product).c_str(),
               shown(maker).c_str(), info.HmdDesc.Resolution.w, info.HmdDesc.Resolution.h,
               static_cast<double>(info.HmdDesc.DisplayRefreshRate));
  for (const std::string& text : StatisticsLines(stats)) std::fprintf(out, "%s\n", text.c_str());
  return 0;
}

int RunInfoCommand(const CommandLine& line) { return DescribeTake(line, stdout, stderr); }

}  // namespace telvane
