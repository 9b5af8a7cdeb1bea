/*
 * Appends text to Block. The number writers reserve kNumberTextCapacity bytes, format into them in
 * place, then commit up to the returned end.
 */
#include "export/collada_stream.h"

#include "export/collada_number.h"

namespace telvane {

void ColladaStream::Put(std::string_view text) { AppendText(Block, text); }

void ColladaStream::PutNumber(double value) {
  // Reserving the full capacity first lets the writer format in place; CommitBytes keeps only the
  // characters actually written.
  char* first = ReserveBytes(Block, kNumberTextCapacity);
  CommitBytes(Block, WriteColladaNumber(first, first + kNumberTextCapacity, value));
}

void ColladaStream::PutNumber(float value) {
  char* first = ReserveBytes(Block, kNumberTextCapacity);
  CommitBytes(Block, WriteColladaNumber(first, first + kNumberTextCapacity, value));
}

void ColladaStream::PutCount(int32_t value) {
  char* first = ReserveBytes(Block, kNumberTextCapacity);
  CommitBytes(Block, WriteSigned(first, first + kNumberTextCapacity, value));
}

void ColladaStream::PutShared(const std::string& text) { AppendShared(Block, text); }

void ColladaStream::EndLine() { Put("\r\n"); }

void ColladaStream::WriteLine(std::string_view text) {
  Put(text);
  EndLine();
}

}  // namespace telvane
