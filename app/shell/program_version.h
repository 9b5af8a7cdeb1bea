// The program's version, written into every take it records.
#pragma once

namespace telvane {

inline constexpr const char* kProgramVersion = "0.1.0";

}  // namespace telvane
