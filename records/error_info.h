// Filling the runtime's account of its last failure.
#pragma once

#include <cstring>
#include <string_view>

#include "records/ovr_records.h"

namespace telvane {

// Writes result and text (cut to fit, always terminated) into info.
inline void FillErrorInfo(ovrErrorInfo* info, ovrResult result, std::string_view text) {
  if (info == nullptr) return;
  info->Result = result;
  const std::size_t length =
      text.size() < sizeof info->ErrorString - 1 ? text.size() : sizeof info->ErrorString - 1;
  std::memcpy(info->ErrorString, text.data(), length);
  info->ErrorString[length] = '\0';
}

}  // namespace telvane
