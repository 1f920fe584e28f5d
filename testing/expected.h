#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/core/expected.h"

namespace testing {

// The value of a result the test needs to hold one; otherwise the failure is reported and the
// value is T's default (a null pointer), so the test's next assertion stops it.
template <class T>
T Held(engine::Expected<T> result) {
  if (!result) {
    ADD_FAILURE() << "unexpected failure: " << result.error().message;
    return T{};
  }
  return std::move(*result);
}

// The message of a result the test needs to have failed; empty, with a reported failure, when it
// succeeded.
template <class T>
std::string FailureText(const engine::Expected<T>& result) {
  if (result) {
    ADD_FAILURE() << "unexpected success";
    return {};
  }
  return result.error().message;
}

}  // namespace testing
