// The text side of the COLLADA writer: lines built into the block of the
// document being formatted. Every line ends with CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "export/text_block.h"

namespace telvane {

struct ColladaStream {
  TextBlock& Block;

  void Put(std::string_view text);
  void PutNumber(double value);  // printf %g style, COLLADA spelling of non-finite values
  void PutNumber(float value);   // the same for the double the float widens to
  void PutCount(int32_t value);
  // A long text shared with other blocks, written from where it is.
  void PutShared(const std::string& text);

  void EndLine();
  // Put(text) and EndLine() in one.
  void WriteLine(std::string_view text);
};

}  // namespace telvane
