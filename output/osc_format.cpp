/*
 * Maps the two OSC formats to and from their names; every format other than Vmc prints as
 * "telvane", and an unknown name gives no value.
 */
#include "output/osc_format.h"

namespace telvane {

const char* OscFormatName(OscFormat format) { return format == OscFormat::Vmc ? "vmc" : "telvane"; }

std::optional<OscFormat> ParseOscFormat(std::string_view name) {
  if (name == "vmc") return OscFormat::Vmc;
  if (name == "telvane") return OscFormat::Telvane;
  return std::nullopt;
}

}  // namespace telvane
