// The fixed records of a take file: a TrackingSample or a headset description
// as the little-endian bytes of every scalar field, in declaration order, with
// no padding. Copying field by field keeps every bit (NaN payloads, -0) and
// leaves out the compiler's padding, whose bytes are not part of the value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "capture/sample_timing.h"
#include "capture/tracking_sample.h"
#include "records/ovr_records.h"

namespace telvane {

// Bytes of one encoded record.
std::size_t SampleRecordSize();
std::size_t HmdDescRecordSize();

// Writes the record of sample into out (at least SampleRecordSize() bytes).
void EncodeSample(const TrackingSample& sample, std::byte* out);
// Reads a record written by EncodeSample; every field of sample is set.
void DecodeSample(const std::byte* in, TrackingSample& sample);

// A sample's timing: RuntimeTime f64, LateSeconds f32, Flags u32.
inline constexpr std::size_t kTimingRecordSize = 16;
void EncodeTiming(const SampleTiming& timing, std::byte* out);
void DecodeTiming(const std::byte* in, SampleTiming& timing);

void EncodeHmdDesc(const ovrHmdDesc& desc, std::byte* out);
void DecodeHmdDesc(const std::byte* in, ovrHmdDesc& desc);

// Where each scalar field of a sample lies in memory, for checking that the
// record leaves none out.
struct FieldExtent {
  std::size_t Offset;
  std::size_t Size;
  std::size_t Alignment;
};
void ForEachSampleField(void (*visit)(const FieldExtent& field, void* context), void* context);

}  // namespace telvane
