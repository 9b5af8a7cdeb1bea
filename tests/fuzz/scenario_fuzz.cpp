// Scenario text from arbitrary bytes: the parser either accepts it with no
// error, or refuses it with one short line of printable text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/virtual/virtual_headset.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace telvane;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Result<VirtualHeadsetScenario> parsed = ParseScenario(text);
  const std::string& error = parsed.Error;
  if (parsed.Ok) {
    FUZZ_CHECK(error.empty(), "accepted with an error: %s", error.c_str());
    return 0;
  }
  FUZZ_CHECK(!error.empty(), "refused without an error");
  FUZZ_CHECK(error.size() <= 120, "error of %zu characters", error.size());
  for (const char c : error)
    FUZZ_CHECK(c >= 0x20 && c < 0x7f, "unprintable byte %d in the error: %s",
               static_cast<unsigned char>(c), error.c_str());
  return 0;
}
