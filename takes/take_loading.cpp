#include "takes/take_loading.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace telvane {

Result<TakeRead> LoadTakeInto(const std::string& path, Recorder& recorder, TakeInfo& info,
                              std::vector<SampleTiming>* timing, DeviceTrack* devices) {
  TakeInfo read;
  SampleStorage samples;
  const Result<TakeRead> result = ReadTakeInto(
      path, read,
      [&](std::size_t count) {
        // The storage a recording starts with stays, so a later recording grows
        // when it would have anyway.
        samples = CreateSampleStorage(std::max(count, kInitialRecordingSamples));
        TrackingSample* data = samples.Block->Data;
        // Fresh storage is mapped page by page as it is first written; for a
        // take of hours those page faults cost more than reading the file.
        // Huge pages, where the system offers them, cut their number by 512.
        const auto begin = reinterpret_cast<uintptr_t>(data);
        const uintptr_t end = begin + count * sizeof(TrackingSample);
        const uintptr_t page = 4096;
        const uintptr_t from = (begin + page - 1) / page * page;
        if (end > from)
          madvise(reinterpret_cast<void*>(from), (end - from) / page * page, MADV_HUGEPAGE);
        return data;
      },
      timing, devices);
  if (!result.Ok) return result;
  // The samples were decoded in place into storage no view has seen: they
  // are counted once, all together, as appends would count them.
  samples.Block->Size.store(static_cast<std::size_t>(read.SampleCount), std::memory_order_release);
  recorder.Samples = std::move(samples);
  recorder.Mode = RecorderMode::Live;
  recorder.Cursor = 0;
  info = std::move(read);
  return result;
}

}  // namespace telvane
