#include "shell/foundation/serialization.h"

#include <gtest/gtest.h>

#include "engine/core/json.h"

namespace {

using Common::Template::Serialization;
using engine::FromJson;
using engine::ToJson;

TEST(Serialization, AListIsWrittenUnderTarget) {
  auto list = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"a", "b"});
  Serialization<std::string> wrapper(list);
  EXPECT_EQ(&wrapper.ToList(), list.get());
  EXPECT_EQ(ToJson(wrapper), R"({"target":["a","b"]})");

  auto read = FromJson<Serialization<std::string>>(R"({"target":["x","y","z"]})");
  EXPECT_EQ(read.ToList(), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_TRUE(FromJson<Serialization<int>>("{}").ToList().empty());
}

TEST(Serialization, ADictionaryRoundTripsInItsOwnOrder) {
  auto dictionary = std::make_shared<engine::Dictionary<std::string, int>>();
  (*dictionary)["zeta"] = 1;
  (*dictionary)["alpha"] = 2;
  (*dictionary)["mid"] = 3;
  std::string json = ToJson(Serialization<std::string, int>(dictionary));
  EXPECT_EQ(json, R"({"keys":["zeta","alpha","mid"],"values":[1,2,3]})");

  auto read = FromJson<Serialization<std::string, int>>(json);
  std::vector<std::pair<std::string, int>> pairs(read.ToDictionary().begin(),
                                                 read.ToDictionary().end());
  EXPECT_EQ(pairs,
            (std::vector<std::pair<std::string, int>>{{"zeta", 1}, {"alpha", 2}, {"mid", 3}}));
}

TEST(Serialization, AShorterValuesListDropsTheLastKeys) {
  auto read = FromJson<Serialization<std::string, std::string>>(
      R"({"keys":["a","b","c"],"values":["1","2"]})");
  EXPECT_EQ(read.ToDictionary().size(), 2u);
  EXPECT_EQ(read.ToDictionary().count("c"), 0u);
  EXPECT_EQ(read.ToDictionary().at("b"), "2");
}

TEST(Serialization, ARepeatedKeyFailsTheRead) {
  try {
    FromJson<Serialization<std::string, int>>(R"({"keys":["a","a"],"values":[1,2]})");
    FAIL() << "a repeated key must fail the read";
  } catch (const std::invalid_argument& failure) {
    EXPECT_STREQ(failure.what(), R"(An item with the same key has already been added. Key: "a")");
  }
}

}  // namespace
