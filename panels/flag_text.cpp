/*
 * Builds comma-separated word lists from FlagWord tables.
 */
#include "panels/flag_text.h"

namespace telvane {

void AppendListItem(std::string& text, std::string_view word) {
  if (!text.empty()) text += ", ";
  text += word;
}

std::string FlagText(uint32_t bits, std::span<const FlagWord> list) {
  std::string text;
  for (const FlagWord& entry : list) {
    // For example, both TrackingStatusWords bits give "Orientation, Position", and zero gives an
    // empty text.
    if ((bits & entry.Mask) != 0) AppendListItem(text, entry.Word);
  }
  return text;
}

}  // namespace telvane
