/*
 * Table tests for the two number formats, covering length limits, digits of other scripts, stray
 * characters and missing text.
 */
#include "shell/platform/sdk/firebase_help.h"

#include <gtest/gtest.h>

namespace Game::SDK {
namespace {

TEST(FirebaseHelp, IsIntegerTakesUpToEightDecimalDigitsOfAnyScript) {
  // Eight digits pass and nine fail. The digit outside the Basic Multilingual Plane takes two
  // UTF-16 units, well within the limit, so it is refused for not being in the digit table.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"", true},
      {"12345678", true},
      {"123456789", false},
      {"\u0661\u0662\u0663", true},  // Arabic-Indic digits
      {"\uFF11\uFF12", true},        // full-width digits
      {"12a", false},
      {"-1", false},
      {"1.5", false},
      {"\U0001D7CE", false},  // a digit outside the Basic Multilingual Plane
      {"12\n", false},
      {std::nullopt, false},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(FirebaseHelp::IsInteger(text), expected) << text.value_or("(missing)");
}

TEST(FirebaseHelp, IsNumberTakesDigitsAPointAndDigits) {
  // "123.456789012" shows that the eight-unit limit of IsInteger does not apply here. A comma is
  // not accepted as the point.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"1.5", true},  {"123.456789012", true}, {"\u0661.\u0662", true}, {"15", false},
      {".5", false},  {"1.", false},           {"1.2.3", false},        {"", false},
      {"1,5", false}, {std::nullopt, false},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(FirebaseHelp::IsNumber(text), expected) << text.value_or("(missing)");
}

}  // namespace
}  // namespace Game::SDK
