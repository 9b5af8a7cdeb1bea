// Text from files, the environment or libraries made fit for one line of a
// terminal: short, and printable ASCII only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace telvane {

// `text` with every byte outside printable ASCII written as an escape (\n, \r,
// \t, else \xNN; so raw UTF-8 shows as its bytes), cut to at most maxChars
// characters; a cut text ends in "..." and never splits an escape.
std::string PrintableLine(std::string_view text, std::size_t maxChars);

}  // namespace telvane
