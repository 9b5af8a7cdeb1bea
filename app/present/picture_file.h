// Pictures written as PNG files (through stb's image writer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/result.h"

namespace telvane {

// Writes RGBA pixels, top row first, as an opaque PNG at path, replacing
// it; a failure carries the reason.
Result<> WritePngFile(const std::string& path, int width, int height,
                      const std::vector<uint8_t>& rgba);

}  // namespace telvane
