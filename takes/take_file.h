// A take on disk: one SQLite database per take (extension ".telvane") holding
// its metadata and its samples, bit for bit. The schema is described in
// docs/recording-format.md.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/device_track.h"
#include "capture/sample_timing.h"
#include "capture/tracking_sample.h"
#include "records/ovr_records.h"
#include "takes/take_checksum.h"
#include "takes/take_markers.h"
#include "text/result.h"

struct sqlite3;

namespace telvane {

inline constexpr const char* kTakeExtension = ".telvane";
// The format this program writes, and the newest it reads.
inline constexpr int64_t kTakeFormatVersion = 5;
// From this format version on the rows' records are packed (chunk_codec.h).
inline constexpr int64_t kPackedRowsVersion = 5;
// SQLite's application id of a take file: "TVLN".
inline constexpr int32_t kTakeApplicationId = 0x54564C4E;
// Samples per row of the samples table. A row is rewritten while it fills, so
// it is kept small enough to rewrite at every commit.
inline constexpr int64_t kSamplesPerChunk = 256;
// The most samples a row of a packed take (format version 5 on) may claim.
inline constexpr int64_t kMaxSamplesPerChunk = 4096;

// The tables of a take, exactly as created: a reader accepts nothing else.
inline constexpr const char* kMetadataTableSql =
    "CREATE TABLE metadata(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
inline constexpr const char* kSamplesTableSql =
    "CREATE TABLE samples(chunk INTEGER PRIMARY KEY, first_sample INTEGER NOT NULL, "
    "sample_count INTEGER NOT NULL, records BLOB NOT NULL, checksum INTEGER NOT NULL, "
    "timing BLOB NOT NULL)";
// Format version 4 on: the extra devices (trackers, hand joints, gaze) and
// their states, one row of device_samples beside each row of samples.
inline constexpr const char* kDevicesTableSql =
    "CREATE TABLE devices(device INTEGER PRIMARY KEY, kind INTEGER NOT NULL, hand INTEGER NOT "
    "NULL, joint INTEGER NOT NULL, name BLOB NOT NULL, role BLOB NOT NULL, path BLOB NOT NULL, "
    "checksum INTEGER NOT NULL)";
inline constexpr const char* kDeviceSamplesTableSql =
    "CREATE TABLE device_samples(chunk INTEGER PRIMARY KEY, first_sample INTEGER NOT NULL, "
    "sample_count INTEGER NOT NULL, state_count INTEGER NOT NULL, counts BLOB NOT NULL, "
    "states BLOB NOT NULL, checksum INTEGER NOT NULL)";
// Format version 2 had no timing, version 1 no checksums either.
inline constexpr const char* kSamplesTableSqlVersion2 =
    "CREATE TABLE samples(chunk INTEGER PRIMARY KEY, first_sample INTEGER NOT NULL, "
    "sample_count INTEGER NOT NULL, records BLOB NOT NULL, checksum INTEGER NOT NULL)";
inline constexpr const char* kSamplesTableSqlVersion1 =
    "CREATE TABLE samples(chunk INTEGER PRIMARY KEY, first_sample INTEGER NOT NULL, "
    "sample_count INTEGER NOT NULL, records BLOB NOT NULL)";

struct TakeInfo {
  int64_t FormatVersion = kTakeFormatVersion;
  std::string ProgramVersion;
  std::string CreatedUtc;      // ISO 8601, e.g. "2026-12-17T04:36:22Z"
  std::string RuntimeLink;     // the runtime link the take was recorded from
  std::string RuntimeVersion;  // that runtime's version text
  ovrHmdDesc HmdDesc{};        // the headset the take was recorded with
  int64_t SampleCount = 0;
  double Duration = 0.0;  // the last sample's Time, seconds
  // Samples per second on the capture grid; unset: one per drawn frame
  // ("Every frame", and every take of format versions 1 and 2).
  std::optional<double> CaptureRate;
  // Runtime seconds of grid point 0; unset when not known.
  std::optional<double> ClockOrigin;
  // The name the user gave the take (metadata "name"); empty: none given.
  std::string Name;
  // The markers dropped while it was recorded, in order; none for a take
  // without a markers table.
  std::vector<TakeMarker> Markers;
};

struct Take {
  TakeInfo Info;
  std::vector<TrackingSample> Samples;
  // One per sample, or none: takes of format versions 1 and 2, and takes
  // recorded "Every frame" (without a CaptureRate), have no timing.
  std::vector<SampleTiming> Timing;
  DeviceTrack Devices;  // one frame per sample, or none (format versions 1 to 3)
};

// What a read gives besides the take itself.
struct TakeRead {
  // When the take was read but not all of it, what is missing, to follow
  // "<file>: " on one line: rows of samples that fail their checksums (left
  // out), a write-ahead log that is missing or damaged.
  std::string Warning;
};

// Reads the take at path: its description into info and its samples into
// the storage that allocate(count) returns (called once, after the metadata
// has been checked against the rows). Rows of samples that fail their
// checksums are left out: info.SampleCount says how many samples were
// written, and Warning says what was left out. On failure info is left as it
// was and Error says why; the storage may have been written. The file is
// never changed, and nothing is created beside it. The timing of each sample
// kept goes to timing when given: one entry per sample, or none for a take
// without timing (format versions 1 and 2, and "Every frame").
// The extra devices go to devices when given: one frame per sample kept, or
// none for a take without them (format versions 1 to 3).
Result<TakeRead> ReadTakeInto(const std::string& path, TakeInfo& info,
                              const std::function<TrackingSample*(std::size_t count)>& allocate,
                              std::vector<SampleTiming>* timing = nullptr,
                              DeviceTrack* devices = nullptr);

// Reads only the description of the take at path, checked as ReadTakeInto
// checks it.
Result<TakeRead> ReadTakeInfo(const std::string& path, TakeInfo& info);

// Gives the take at path a name, kept in its metadata (and its checksum).
Result<> NameTake(const std::string& path, const std::string& name);
// Reads the take at path as ReadTakeInto does, handing its samples to visit a
// row at a time, in order, with their timing (empty for a take without it),
// instead of keeping them: for a pass over a take
// of hours without the memory to hold it. A failure may come after some rows
// were visited. Once stop (when given) is set, the scan ends Cancelled
// before the next row.
Result<TakeRead> ScanTake(const std::string& path, TakeInfo& info,
                          const std::function<void(std::span<const TrackingSample> samples,
                                                   std::span<const SampleTiming> timing)>& visit,
                          const std::atomic<bool>* stop = nullptr);

// Reads the take at path into take. On failure take is left as it was and
// Error says why: the file cannot be opened, is not a recording, is of a
// newer format, or is damaged.
Result<TakeRead> ReadTake(const std::string& path, Take& take);

// The writing side, used by the take writer; every failure carries the
// SQLite error text.

// Creates the schema, the metadata and info's markers in db, an empty
// database just opened.
Result<> CreateTakeSchema(sqlite3* db, const TakeInfo& info);

// Writes (or rewrites) row `chunk` of the samples table with the encoded
// records of the samples from firstSample on and their encoded timing, and
// sets the metadata's sample count and duration. Runs inside the caller's
// transaction. The row is packed (chunk_codec.h) unless formatVersion is
// older than kPackedRowsVersion.
Result<> WriteTakeChunk(sqlite3* db, int64_t chunk, int64_t firstSample,
                        const std::vector<std::byte>& records, const std::vector<std::byte>& timing,
                        int64_t sampleCount, double duration,
                        int64_t formatVersion = kTakeFormatVersion);

// Completes a take whose samples are all committed: moves the write-ahead
// log into the file and leaves write-ahead-log mode, so that the take is a
// single file.
Result<> FinishTakeFile(sqlite3* db);

// Runs one statement with no result rows.
Result<> ExecuteSql(sqlite3* db, const char* sql);

// Writes a whole take at once (tests and tools): the file must not exist.
// It is written in info.FormatVersion when that is 4 (rows not packed, for
// the tests of older takes), else in kTakeFormatVersion.
// timing holds one entry per sample; when empty, every sample's timing is
// zero. devices holds one frame per sample, or none: no device states.
Result<> WriteTake(const std::string& path, const TakeInfo& info,
                   const std::vector<TrackingSample>& samples,
                   const std::vector<SampleTiming>& timing = {}, const DeviceTrack& devices = {});

// The current UTC time as ISO 8601 text with seconds.
std::string UtcTimeText(int64_t unixSeconds);

}  // namespace telvane
