// A device's name, role or path made safe to show and to write: valid UTF-8
// stays as it is; control characters, a backslash and bytes that are not
// UTF-8 become escapes (\n, \t, \\, \xff), so the text is printable UTF-8
// whatever bytes the runtime gave.
#pragma once

#include <string>
#include <string_view>

namespace telvane {

std::string SafeDeviceText(std::string_view text);

}  // namespace telvane
