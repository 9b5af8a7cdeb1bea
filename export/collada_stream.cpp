#include "export/collada_stream.h"

#include <algorithm>
#include <cstring>

#include "export/collada_number.h"

namespace telvane {

char* ColladaStream::Reserve(size_t extra) {
  if (Line.size() - Used < extra) Line.resize(std::max(Line.size() * 2, Used + extra));
  return Line.data() + Used;
}

void ColladaStream::Put(std::string_view text) {
  if (Failed()) return;
  std::memcpy(Reserve(text.size()), text.data(), text.size());
  Used += text.size();
}

void ColladaStream::PutNumber(double value) {
  if (Failed()) return;
  char* first = Reserve(kNumberTextCapacity);
  Used += WriteColladaNumber(first, first + kNumberTextCapacity, value) - first;
}

void ColladaStream::PutNumber(float value) {
  if (Failed()) return;
  char* first = Reserve(kNumberTextCapacity);
  Used += WriteColladaNumber(first, first + kNumberTextCapacity, value) - first;
}

void ColladaStream::PutCount(int32_t value) {
  if (Failed()) return;
  char* first = Reserve(kNumberTextCapacity);
  Used += WriteSigned(first, first + kNumberTextCapacity, value) - first;
}

void ColladaStream::EndLine() {
  if (Failed()) return;
  Put("\r\n");
  const size_t size = Used;
  Used = 0;
  std::string reason;
  if (!WriteAll(File, Line.data(), size, reason)) Error = reason;
}

void ColladaStream::WriteLine(std::string_view text) {
  Put(text);
  EndLine();
}

void OpenColladaStream(ColladaStream& stream, const std::string& path) {
  std::string reason;
  if (!OpenForWriting(stream.File, path, reason)) stream.Error = reason;
}

void CloseColladaStream(ColladaStream& stream) {
  if (stream.File.Descriptor < 0) return;
  std::string reason;
  if (!Close(stream.File, reason) && !stream.Failed()) stream.Error = reason;
}

}  // namespace telvane
