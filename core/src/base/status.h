// The outcome of an operation that can fail: ok, or a kind and a message. Library code
// returns these and never ends the process; only the program's command layer turns a
// failed status into an exit status.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tavrik {

enum class StatusCode : unsigned char {
  ok = 0,
  input_error,     // an input that cannot be read (exit status 1)
  usage_error,     // a command-line error (exit status 2)
  internal_error,  // an internal or output failure (exit status 101)
  interrupted,     // a run stopped by a signal (exit status 128 + the signal's number)
};

class [[nodiscard]] Status {
 public:
  Status() = default;

  static Status ok() { return Status(); }
  static Status input_error(std::string message) {
    return Status(StatusCode::input_error, std::move(message));
  }
  static Status usage_error(std::string message) {
    return Status(StatusCode::usage_error, std::move(message));
  }
  static Status internal_error(std::string message) {
    return Status(StatusCode::internal_error, std::move(message));
  }
  static Status interrupted(int signal, std::string message) {
    Status status(StatusCode::interrupted, std::move(message));
    status.signal_ = signal;
    return status;
  }

  bool is_ok() const { return code_ == StatusCode::ok; }
  explicit operator bool() const { return is_ok(); }
  StatusCode code() const { return code_; }
  const std::string& message() const { return message_; }

  // The process exit status this outcome stands for.
  int exit_status() const {
    switch (code_) {
      case StatusCode::ok: return 0;
      case StatusCode::input_error: return 1;
      case StatusCode::usage_error: return 2;
      case StatusCode::internal_error: return 101;
      case StatusCode::interrupted: return 128 + signal_;
    }
    return 101;
  }

 private:
  Status(StatusCode code, std::string message) : code_(code), message_(std::move(message)) {}

  StatusCode code_ = StatusCode::ok;
  int signal_ = 0;  // of an interrupted run
  std::string message_;
};

// A value or the failed status that stands in its place.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Status status) : state_(std::in_place_index<1>, std::move(status)) {}  // NOLINT

  bool is_ok() const { return state_.index() == 0; }
  explicit operator bool() const { return is_ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Ok when a value is held.
  Status status() const { return is_ok() ? Status::ok() : std::get<1>(state_); }

 private:
  std::variant<T, Status> state_;
};

}  // namespace tavrik
