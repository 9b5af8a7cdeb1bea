// What an export reports back: success, or the system's reason for failing.
#pragma once

#include <string>

namespace telvane {

struct ExportResult {
  bool Ok = true;
  std::string Reason;  // the system's text, set when Ok is false
};

}  // namespace telvane
