// Take files damaged in arbitrary ways: a valid take of a few samples is
// written once, then each input overwrites bytes of it (three input bytes a
// patch: a 16-bit offset into the file and the new byte) and, when its first
// byte is odd, cuts the file short. The reader either returns the take whole
// (as many samples as its metadata says) or refuses it with one line; it
// never crashes, reads out of bounds or hangs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "takes/take_file.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::vector<char> ValidTake() {
  using namespace telvane;
  TakeInfo info;
  info.ProgramVersion = "fuzz";
  info.CreatedUtc = "2026-01-01T00:00:00Z";
  info.RuntimeLink = "virtual";
  info.RuntimeVersion = "fuzz";
  std::vector<TrackingSample> samples(300);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i].Time = static_cast<float>(i) / 90.0f;
    samples[i].TrackerCount = static_cast<uint32_t>(i % 5);
  }
  info.SampleCount = static_cast<int64_t>(samples.size());
  info.Duration = samples.back().Time;
  const std::string path = FuzzOutputPath("take-seed.telvane");
  std::remove(path.c_str());
  const std::string error = WriteTake(path, info, samples);
  FUZZ_CHECK(error.empty(), "cannot write the seed take: %s", error.c_str());
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  FUZZ_CHECK(!bytes.empty(), "empty seed take");
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace telvane;
  static const std::vector<char> seed = ValidTake();
  std::vector<char> bytes = seed;
  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    const std::size_t offset =
        (static_cast<std::size_t>(data[i]) << 8 | data[i + 1]) % bytes.size();
    bytes[offset] = static_cast<char>(data[i + 2]);
  }
  if (size > 0 && (data[0] & 1) != 0 && size >= 2) {
    bytes.resize(static_cast<std::size_t>(data[size - 1]) * bytes.size() / 256);
  }
  const std::string path = FuzzOutputPath("take-fuzz.telvane");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  Take take;
  const TakeReadResult result = ReadTake(path, take);
  std::remove(path.c_str());
  std::remove((path + "-wal").c_str());
  std::remove((path + "-shm").c_str());
  if (result.Ok) {
    FUZZ_CHECK(take.Samples.size() == static_cast<std::size_t>(take.Info.SampleCount),
               "%zu samples read, the metadata says %lld", take.Samples.size(),
               static_cast<long long>(take.Info.SampleCount));
    return 0;
  }
  FUZZ_CHECK(!result.Error.empty(), "refused without an error");
  FUZZ_CHECK(result.Error.find('\n') == std::string::npos, "error of more than one line: %s",
             result.Error.c_str());
  return 0;
}
