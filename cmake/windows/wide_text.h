// UTF-8, the program's text everywhere, to and from the UTF-16 of the
// Windows wide-character API.
#pragma once

#include <windows.h>

#include <string>

namespace telvane {

inline std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return {};
  // With no buffer, the call only returns how many UTF-16 units the bytes make.
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

inline std::string Utf8FromWide(const wchar_t* wide) {
  if (wide == nullptr || wide[0] == L'\0') return {};
  // With -1 the input ends at its zero, which length counts; the string holds that zero and loses
  // it at the resize.
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(length) - 1);  // the terminating zero
  return text;
}

// The system's reason for a failure, one line.
inline std::string SystemReason(DWORD error) {
  wchar_t* message = nullptr;
  // The system allocates the text and stores its address in message, hence &message cast as the
  // buffer; LocalFree releases it after copying.
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string reason = Utf8FromWide(message);
  LocalFree(message);
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
    reason.pop_back();
  // With no text from the system, the number is the reason: error 5 gives "Windows error 5".
  if (reason.empty()) reason = "Windows error " + std::to_string(error);
  return reason;
}

}  // namespace telvane
