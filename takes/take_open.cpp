#include "takes/take_open.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace telvane {

TakeReadResult OpenTakeInto(const std::string& path, Recorder& recorder, TakeInfo& info) {
  TakeInfo read;
  SampleArray samples;
  const TakeReadResult result = ReadTakeInto(path, read, [&](std::size_t count) {
    // The storage a recording starts with stays, so a later recording grows
    // when it would have anyway. The allocator's storage is zero already:
    // resizing writes nothing, the samples are decoded in place.
    samples.reserve(std::max(count, kInitialRecordingSamples));
    samples.resize(count);
    {
      // Fresh storage is mapped page by page as it is first written; for a
      // take of hours those page faults cost more than reading the file.
      // Huge pages, where the system offers them, cut their number by 512.
      const auto begin = reinterpret_cast<uintptr_t>(samples.data());
      const uintptr_t end = begin + samples.capacity() * sizeof(TrackingSample);
      const uintptr_t page = 4096;
      const uintptr_t from = (begin + page - 1) / page * page;
      madvise(reinterpret_cast<void*>(from), (end - from) / page * page, MADV_HUGEPAGE);
    }
    return samples.data();
  });
  if (!result.Ok) return result;
  recorder.Samples = std::move(samples);
  recorder.Mode = RecorderMode::Live;
  recorder.Cursor = 0;
  info = std::move(read);
  return result;
}

}  // namespace telvane
