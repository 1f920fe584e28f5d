/*
 * Checks which quoted texts CompactJsonScan::Text accepts, and that a refusal leaves the output
 * string as it was.
 */
#include "engine/core/compact_json_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(CompactJsonScan, ATextIsReadOnlyWhenItIsPlainAndClosed) {
  struct Case {
    const char* name;
    std::string_view json;
    bool read;
    std::string_view text;  // what was read
  };
  using namespace std::string_view_literals;
  // The NUL case needs the sv suffix, since a plain literal would end at the NUL. The DEL literal
  // is split so that the b is not read as another hex digit of \x7f. For the escape case the scan
  // takes the escaped quote as the closing one, and the backslash left before it causes the
  // refusal.
  const Case cases[] = {
      {"a plain text", R"("Assets/Scripts/Main.txt",)", true, "Assets/Scripts/Main.txt"},
      {"the empty text", R"("",)", true, ""},
      {"space and tilde", R"(" a~",)", true, " a~"},
      {"an escape", R"("a\"b",)", false, ""},
      {"an escaped letter", R"("a\nb",)", false, ""},
      {"a control character", "\"a\tb\",", false, ""},
      {"a NUL", "\"a\0b\","sv, false, ""},
      {"DEL",
       "\"a\x7f"
       "b\",",
       false, ""},
      {"UTF-8", "\"caf\xc3\xa9\",", false, ""},
      {"no closing quote", R"("abc)", false, ""},
      {"no opening quote", R"(abc",)", false, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    engine::CompactJsonScan scan(test.json);
    std::string out = "untouched";
    ASSERT_EQ(scan.Text(out), test.read);
    if (test.read) {
      EXPECT_EQ(out, test.text);
      EXPECT_TRUE(scan.Take(",")) << "the scan goes on after the closing quote";
      EXPECT_TRUE(scan.AtEnd());
    } else {
      EXPECT_EQ(out, "untouched");
    }
  }
}

}  // namespace
