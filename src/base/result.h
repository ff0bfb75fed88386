#pragma once
// What every decoder and parser returns: a value, or the reason there is none.
// The reason is a short English text naming the field or line that was wrong
// ("negative member count -3", "line 4: unknown event"), meant for
// diagnostics, kvtool's messages and test failures.
//
// A decoder that succeeds with a caveat (a checksum that does not hold, data
// cut short) returns a value that says so; the error text is only for inputs
// that give nothing usable.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace kv {

template <class T>
class [[nodiscard]] Result {
 public:
  // Success. Implicit, so a decoder can `return value;`.
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)

  // Failure with the reason.
  static Result Fail(std::string error) {
    Result result;
    result.error_ = std::move(error);
    return result;
  }

  bool ok() const { return value_.has_value(); }

  // The value. Asking a failure for its value is a bug in the caller: it
  // stops the program with the error rather than read an empty value.
  const T& value() const& {
    Check();
    return *value_;
  }
  T& value() & {
    Check();
    return *value_;
  }
  T&& value() && {
    Check();
    return std::move(*value_);
  }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  // The reason; empty when ok().
  const std::string& error() const { return error_; }

 private:
  Result() = default;

  void Check() const {
    if (ok()) return;
    std::fprintf(stderr, "value() of a failed result: %s\n", error_.c_str());
    std::abort();
  }

  std::optional<T> value_;
  std::string error_;
};

}  // namespace kv
