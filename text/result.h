// What an operation that can fail gives back: its value, or why it failed as one line.
#pragma once

#include <string>
#include <utility>

namespace telvane {

struct Done {};  // the value of an operation that gives back nothing but success

inline constexpr const char* kCancelledReason = "Cancelled";

struct Failure {  // made by Fail() or Cancel(); converts to any Result
  std::string Reason;
  bool Cancelled = false;
};

// Reason must be one line, non-empty.
inline Failure Fail(std::string reason) { return Failure{std::move(reason), false}; }

// {kCancelledReason, true}
inline Failure Cancel() { return Failure{kCancelledReason, true}; }

template <class T = Done>
struct [[nodiscard]] Result {
  Result(T value) : Value(std::move(value)), Ok(true) {}  // success
  Result(Failure failure) : Error(std::move(failure.Reason)), Cancelled(failure.Cancelled) {}

  T Value{};               // what it gave, when Ok
  std::string Error;       // one line, when not Ok
  bool Cancelled = false;  // stopped on request; Error is kCancelledReason then
  bool Ok = false;
};

// The failure of result (not Ok), to pass on as the failure of another kind of Result.
template <class T>
Failure FailureOf(const Result<T>& result) {
  return Failure{result.Error, result.Cancelled};
}

}  // namespace telvane
