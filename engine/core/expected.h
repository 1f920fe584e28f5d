#pragma once

#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

namespace engine {

// Why an operation failed: a text for the log and, where the system gave one, its error code
// (so a caller can tell a missing file from an unreadable one).
struct Error {
  std::string message;
  std::error_code code;

  // Nothing is there: the path is missing, or one of its folders is a plain file.
  bool IsNotFound() const {
    return code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory;
  }
};

// The one result of a synchronous operation that can fail: a value or an Error, never thrown.
// An asynchronous operation completes with the same type: its callback takes an Expected<T>.
// Shaped as the standard's expected (has_value, value, error, *, ->), so call sites read alike.
template <class T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  // Anything a T can be made of, as the standard's expected allows (a result held as std::any).
  template <class U>
  requires(!std::is_same_v<std::remove_cvref_t<U>, T> &&
           !std::is_same_v<std::remove_cvref_t<U>, Error> &&
           !std::is_same_v<std::remove_cvref_t<U>, Expected> && std::is_constructible_v<T, U>)
      Expected(U&& value)
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  Expected(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  // Reading the value of a failure is a programming error; it raises with the failure's text.
  T& value() & { return Checked(); }
  const T& value() const& { return const_cast<Expected*>(this)->Checked(); }
  T&& value() && { return std::move(Checked()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  template <class U>
  T value_or(U&& fallback) const& {
    return has_value() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
  }

  // Only for a failure.
  const Error& error() const { return std::get<1>(state_); }

 private:
  T& Checked() {
    if (!has_value()) throw std::logic_error("no value: " + error().message);
    return std::get<0>(state_);
  }

  std::variant<T, Error> state_;
};

// Success without a value, or an Error.
template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Error error) : error_(std::move(error)), failed_(true) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

using Status = Expected<void>;

// An Error from a text, or from a text and the system's error code.
inline Error Failure(std::string message, std::error_code code = {}) {
  return Error{std::move(message), code};
}

// For code whose contract is to raise: a failure becomes a std::runtime_error with its text.
inline void ThrowIfFailed(const Status& status) {
  if (!status) throw std::runtime_error(status.error().message);
}

template <class T>
T ValueOrThrow(Expected<T> result) {
  if (!result) throw std::runtime_error(result.error().message);
  return std::move(result).value();
}

}  // namespace engine
