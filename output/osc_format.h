// The two OSC formats live output sends (see osc_formats.h), by name.
#pragma once

#include <optional>
#include <string_view>

namespace telvane {

enum class OscFormat { Vmc, Telvane };

// "vmc" or "telvane".
const char* OscFormatName(OscFormat format);
std::optional<OscFormat> ParseOscFormat(std::string_view name);

}  // namespace telvane
