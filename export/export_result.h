// What an export gives back when it succeeds; a failure or a cancellation
// (ExportControl::Cancel) comes as the Result's reason.
#pragma once

#include <cstdint>

#include "text/result.h"

namespace telvane {

struct Exported {
  std::uint64_t Samples = 0;      // samples (or rows) written
  std::uint64_t DroppedKeys = 0;  // glTF: the keys left out
  // The main CSV: rows whose Time reads as the row before's.
  std::uint64_t RepeatedTimes = 0;
};

}  // namespace telvane
