/*
 * Turns tracking samples, headset descriptions and sample timings into packed byte records and
 * back. A family of Visit overloads walks each record kind field by field in declaration order and
 * hands every scalar to a functor: Measure adds up sizes, while Writer and Reader copy bytes
 * through a moving pointer. For samples, MakeRunTable runs the same walk once over a zeroed record
 * and merges fields that are adjacent in memory into runs. EncodeSample and DecodeSample then need
 * only a few memcpy calls, and fall back to the field walk when the runs overflow the table.
 * Timings use fixed offsets instead of a walk.
 */
#include "takes/record_codec.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace telvane {

// Each field is copied as the host's own bytes, so the little-endian layout that the header
// promises holds only on such hosts, and the build stops on any other.
static_assert(std::endian::native == std::endian::little,
              "take records are the host's bytes, which must be little-endian");

namespace {

// The array overload below finds Visit for its element type by ordinary lookup at its definition,
// which sees only overloads declared before it, so the kinds it must reach are declared here
// first.
template <typename F>
void Visit(ovrVector2f& v, F& f);
template <typename F>
void Visit(ovrPoseStatef& v, F& f);
template <typename F>
void Visit(ovrTrackerPose& v, F& f);
template <typename F>
void Visit(ovrTrackerDesc& v, F& f);
template <typename F>
void Visit(ovrFovPort& v, F& f);

// Calls f on every scalar field of a record, in declaration order. One
// function per record kind, shared by the encoder, the decoder and the
// field check, so that they cannot disagree.
template <typename F>
void Visit(float& v, F& f) {
  f(v);
}
template <typename F>
void Visit(double& v, F& f) {
  f(v);
}
template <typename F>
void Visit(uint32_t& v, F& f) {
  f(v);
}
template <typename F>
void Visit(int32_t& v, F& f) {
  f(v);
}
template <typename F>
void Visit(int16_t& v, F& f) {
  f(v);
}
template <typename F>
void Visit(char& v, F& f) {
  f(v);
}
template <typename F, typename E>
requires std::is_enum_v<E>
void Visit(E& v, F& f) { f(v); }
// Elements go in index order, so an array of N fields becomes N consecutive values in the record.
template <typename F, typename T, std::size_t N>
void Visit(T (&values)[N], F& f) {
  for (T& v : values) Visit(v, f);
}
template <typename F>
void Visit(ovrVector2f& v, F& f) {
  Visit(v.x, f);
  Visit(v.y, f);
}
template <typename F>
void Visit(ovrVector3f& v, F& f) {
  Visit(v.x, f);
  Visit(v.y, f);
  Visit(v.z, f);
}
template <typename F>
void Visit(ovrQuatf& v, F& f) {
  Visit(v.x, f);
  Visit(v.y, f);
  Visit(v.z, f);
  Visit(v.w, f);
}
template <typename F>
void Visit(ovrPosef& v, F& f) {
  Visit(v.Orientation, f);
  Visit(v.Position, f);
}
template <typename F>
void Visit(ovrPoseStatef& v, F& f) {
  Visit(v.ThePose, f);
  Visit(v.AngularVelocity, f);
  Visit(v.LinearVelocity, f);
  Visit(v.AngularAcceleration, f);
  Visit(v.LinearAcceleration, f);
  Visit(v.TimeInSeconds, f);
}
template <typename F>
void Visit(ovrTrackingState& v, F& f) {
  Visit(v.HeadPose, f);
  Visit(v.StatusFlags, f);
  Visit(v.HandPoses, f);
  Visit(v.HandStatusFlags, f);
  Visit(v.CalibratedOrigin, f);
}
template <typename F>
void Visit(ovrTrackerPose& v, F& f) {
  Visit(v.TrackerFlags, f);
  Visit(v.Pose, f);
  Visit(v.LeveledPose, f);
}
template <typename F>
void Visit(ovrTrackerDesc& v, F& f) {
  Visit(v.FrustumHFovInRadians, f);
  Visit(v.FrustumVFovInRadians, f);
  Visit(v.FrustumNearZInMeters, f);
  Visit(v.FrustumFarZInMeters, f);
}
template <typename F>
void Visit(ovrFovPort& v, F& f) {
  Visit(v.UpTan, f);
  Visit(v.DownTan, f);
  Visit(v.LeftTan, f);
  Visit(v.RightTan, f);
}
template <typename F>
void Visit(ovrSizei& v, F& f) {
  // w and h go to f as int, so each takes sizeof(int) bytes in the record; this keeps that at the
  // 4 bytes of an int32_t.
  static_assert(sizeof(int) == sizeof(int32_t));
  f(v.w);
  f(v.h);
}
template <typename F>
void Visit(TrackingSample& s, F& f) {
  Visit(s.Time, f);
  Visit(s.RemoteButtons, f);
  Visit(s.TouchButtons, f);
  Visit(s.TouchTouches, f);
  Visit(s.Thumbstick, f);
  Visit(s.ThumbstickNoDeadzone, f);
  Visit(s.ThumbstickRaw, f);
  Visit(s.HandTrigger, f);
  Visit(s.HandTriggerNoDeadzone, f);
  Visit(s.HandTriggerRaw, f);
  Visit(s.IndexTrigger, f);
  Visit(s.IndexTriggerNoDeadzone, f);
  Visit(s.IndexTriggerRaw, f);
  Visit(s.TrackingState, f);
  Visit(s.TrackerCount, f);
  Visit(s.TrackerPoses, f);
  Visit(s.TrackerDescs, f);
}
template <typename F>
void Visit(ovrHmdDesc& d, F& f) {
  Visit(d.Type, f);
  Visit(d.ProductName, f);
  Visit(d.Manufacturer, f);
  Visit(d.VendorId, f);
  Visit(d.ProductId, f);
  Visit(d.SerialNumber, f);
  Visit(d.FirmwareMajor, f);
  Visit(d.FirmwareMinor, f);
  Visit(d.AvailableHmdCaps, f);
  Visit(d.DefaultHmdCaps, f);
  Visit(d.AvailableTrackingCaps, f);
  Visit(d.DefaultTrackingCaps, f);
  Visit(d.DefaultEyeFov, f);
  Visit(d.MaxEyeFov, f);
  Visit(d.Resolution, f);
  Visit(d.DisplayRefreshRate, f);
}

// The record's size is the plain sum of its field sizes, with no padding, so it can be smaller
// than sizeof of the struct.
struct Measure {
  std::size_t Size = 0;
  template <typename T>
  void operator()(T&) {
    Size += sizeof(T);
  }
};

// Out must point at RecordSize bytes, because each call advances it by one field's size.
struct Writer {
  std::byte* Out;
  template <typename T>
  void operator()(T& v) {
    std::memcpy(Out, &v, sizeof(T));
    Out += sizeof(T);
  }
};

struct Reader {
  const std::byte* In;
  template <typename T>
  void operator()(T& v) {
    std::memcpy(&v, In, sizeof(T));
    In += sizeof(T);
  }
};

// A stretch of fields that lie next to each other both in memory and in the
// record: copied with one memcpy.
struct Run {
  std::size_t MemoryOffset;
  std::size_t RecordOffset;
  std::size_t Size;
};

// Holds at most 64 runs; when Fits is false the table is incomplete and callers must use the field
// walk instead.
struct RunTable {
  Run Runs[64];
  std::size_t Count = 0;
  bool Fits = true;  // false: more runs than the table holds
};

template <typename Record>
RunTable MakeRunTable() {
  // Only the addresses of this record's fields are used, to find memory offsets; its values are
  // never read.
  static Record record{};
  const auto* base = reinterpret_cast<const std::byte*>(&record);
  RunTable table;
  std::size_t recordOffset = 0;
  auto add = [&](auto& v) {
    const auto memoryOffset =
        static_cast<std::size_t>(reinterpret_cast<const std::byte*>(&v) - base);
    Run* last = table.Count > 0 ? &table.Runs[table.Count - 1] : nullptr;
    // Example: floats at memory offsets 0 and 4 form one run {0, 0, 8}; if the next field sits at
    // 12 after padding, a new run {12, 8, size} starts, at record offset 8 because the record
    // drops the gap.
    if (last != nullptr && last->MemoryOffset + last->Size == memoryOffset) {
      last->Size += sizeof(v);
    } else if (table.Count < std::size(table.Runs)) {
      table.Runs[table.Count++] = {memoryOffset, recordOffset, sizeof(v)};
    } else {
      // The record offset still advances below, but the run is lost, so the whole table is marked
      // unusable rather than partly used.
      table.Fits = false;
    }
    recordOffset += sizeof(v);
  };
  Visit(record, add);
  return table;
}

template <typename Record>
const RunTable& Runs() {
  // Built once on first use and shared by the encoder and the decoder, so both copy exactly the
  // same runs.
  static const RunTable table = MakeRunTable<Record>();
  return table;
}

template <typename Record>
std::size_t RecordSize() {
  Record record{};
  Measure measure;
  Visit(record, measure);
  return measure.Size;
}

}  // namespace

// Computed by the Measure walk on the first call and cached after that.
std::size_t SampleRecordSize() {
  static const std::size_t size = RecordSize<TrackingSample>();
  return size;
}

std::size_t HmdDescRecordSize() {
  static const std::size_t size = RecordSize<ovrHmdDesc>();
  return size;
}

void EncodeSample(const TrackingSample& sample, std::byte* out) {
  // Whole stretches of fields at a time: a take of hours is encoded and
  // decoded at the speed of copying memory.
  const RunTable& table = Runs<TrackingSample>();
  // Copies each run from its memory offset to its record offset; since the runs cover every
  // visited field, this writes the same bytes as the field walk.
  if (table.Fits) {
    const auto* in = reinterpret_cast<const std::byte*>(&sample);
    for (std::size_t i = 0; i < table.Count; ++i) {
      const Run& run = table.Runs[i];
      std::memcpy(out + run.RecordOffset, in + run.MemoryOffset, run.Size);
    }
    return;
  }
  // The field walk writes fields one after another from out, which gives the same layout as the
  // runs.
  Writer writer{out};
  // The visitor takes mutable references; the writer only reads through them.
  Visit(const_cast<TrackingSample&>(sample), writer);
}

void DecodeSample(const std::byte* in, TrackingSample& sample) {
  const RunTable& table = Runs<TrackingSample>();
  if (table.Fits) {
    auto* out = reinterpret_cast<std::byte*>(&sample);
    for (std::size_t i = 0; i < table.Count; ++i) {
      const Run& run = table.Runs[i];
      std::memcpy(out + run.MemoryOffset, in + run.RecordOffset, run.Size);
    }
    return;
  }
  Reader reader{in};
  Visit(sample, reader);
}

// Headset descriptions always use the field walk; they have no run table.
void EncodeHmdDesc(const ovrHmdDesc& desc, std::byte* out) {
  Writer writer{out};
  Visit(const_cast<ovrHmdDesc&>(desc), writer);
}

void DecodeHmdDesc(const std::byte* in, ovrHmdDesc& desc) {
  Reader reader{in};
  Visit(desc, reader);
}

// Reports the memory offset, size and alignment of every field the walk visits, through a plain
// function pointer plus context, so a check can compare them with the struct's full layout.
void ForEachSampleField(void (*visit)(const FieldExtent& field, void* context), void* context) {
  TrackingSample sample{};
  const auto* base = reinterpret_cast<const std::byte*>(&sample);
  auto report = [&](auto& v) {
    const FieldExtent field{static_cast<std::size_t>(reinterpret_cast<const std::byte*>(&v) - base),
                            sizeof(v), alignof(std::remove_reference_t<decltype(v)>)};
    visit(field, context);
  };
  Visit(sample, report);
}

// Fixed layout: RuntimeTime at 0 (8 bytes), LateSeconds at 8 (4), Flags at 12 (4), 16 bytes in
// all.
void EncodeTiming(const SampleTiming& timing, std::byte* out) {
  std::memcpy(out, &timing.RuntimeTime, 8);
  std::memcpy(out + 8, &timing.LateSeconds, 4);
  std::memcpy(out + 12, &timing.Flags, 4);
}

void DecodeTiming(const std::byte* in, SampleTiming& timing) {
  std::memcpy(&timing.RuntimeTime, in, 8);
  std::memcpy(&timing.LateSeconds, in + 8, 4);
  std::memcpy(&timing.Flags, in + 12, 4);
}

}  // namespace telvane
