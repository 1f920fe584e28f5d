/*
 * Checks ReadPlainBundleIndex against fixed expectations and against a second reading of the same
 * text. ReadByTree makes that second reading from a full JSON tree, and ExpectSameAsTree compares
 * the two wherever the plain reading gives an index. Two sample indexes, one loosely written and
 * one compact, serve the direct tests and are then altered a character at a time for the
 * comparison.
 */
#include "engine/content/plain_bundle_index.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/json.h"
#include "testing/files.h"

namespace engine {

// Stands in engine itself, not in the unnamed namespace below: std::vector's comparison finds it
// by argument-dependent lookup, which would miss it there.
bool operator==(const PlainBundleIndex::Asset& a, const PlainBundleIndex::Asset& b) {
  return a.name == b.name && a.type == b.type && a.entry == b.entry;
}

namespace {

using ::testing::Bytes;

// What the tree reading takes from the same text, where it takes anything.
std::optional<PlainBundleIndex> ReadByTree(const std::string& text) {
  try {
    const Json index = Json::parse(text);
    PlainBundleIndex read{index.at("name").get<std::string>(), {}};
    const Json& assets = index.at("assets");
    // Iterating a Json object visits its values, so without this check "assets": {} would read as
    // an empty list.
    if (!assets.is_array()) return std::nullopt;
    for (const Json& asset : assets) {
      read.assets.push_back({asset.at("name").get<std::string>(),
                             asset.at("type").get<std::string>(),
                             asset.at("entry").get<std::string>()});
    }
    return read;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

// Agreement is asked one way: a text the plain reading refuses passes at once, even if the tree
// would take it.
void ExpectSameAsTree(const std::string& text) {
  const auto plain = ReadPlainBundleIndex(Bytes(text));
  if (!plain) return;
  const auto tree = ReadByTree(text);
  ASSERT_TRUE(tree) << text;
  EXPECT_EQ(plain->name, tree->name) << text;
  EXPECT_EQ(plain->assets, tree->assets) << text;
}

// The "version" key between name and assets ends the direct scan, so this text exercises the event
// parser and its skipping of nested values.
constexpr const char* kIndex =
    R"({"name": "ui", "version": [1, {"a": null}], "assets": [)"
    R"({"name": "Assets/a.txt", "type": "TextAsset", "entry": "assets/0", "size": 3.5},)"
    R"({"entry": "assets/1", "type": "Texture2D", "name": "Assets/b\u00e9.png"}]})";

// The compact form a bundle writer gives.
constexpr const char* kWrittenIndex =
    R"({"name":"ui","assets":[{"name":"Assets/a.txt","type":"TextAsset","entry":"assets/0"},)"
    R"({"name":"Assets/UI/b{1}.png","type":"Texture2D","entry":"assets/1"}]})";

// The brace inside b{1} brings the count of '{' to 4, so the scanner reserves room for 4 assets
// and must still list 2.
TEST(PlainBundleIndexTest, ReadsTheWrittenForm) {
  const auto index = ReadPlainBundleIndex(Bytes(kWrittenIndex));
  ASSERT_TRUE(index);
  EXPECT_EQ(index->name, "ui");
  const std::vector<PlainBundleIndex::Asset> assets{
      {"Assets/a.txt", "TextAsset", "assets/0"}, {"Assets/UI/b{1}.png", "Texture2D", "assets/1"}};
  EXPECT_EQ(index->assets, assets);
  for (const char* empty : {R"({"name":"ui","assets":[]})", R"({"name":"","assets":[]})"}) {
    const auto read = ReadPlainBundleIndex(Bytes(empty));
    ASSERT_TRUE(read) << empty;
    EXPECT_TRUE(read->assets.empty()) << empty;
  }
}

TEST(PlainBundleIndexTest, ReadsTheNamesAndAssetsPassingOverOtherKeys) {
  const auto index = ReadPlainBundleIndex(Bytes(kIndex));
  ASSERT_TRUE(index);
  EXPECT_EQ(index->name, "ui");
  const std::vector<PlainBundleIndex::Asset> assets{
      {"Assets/a.txt", "TextAsset", "assets/0"}, {"Assets/b\xC3\xA9.png", "Texture2D", "assets/1"}};
  EXPECT_EQ(index->assets, assets);
  EXPECT_TRUE(ReadPlainBundleIndex(Bytes(R"({"assets": [], "name": ""})")));
}

// The tree would accept some of these, such as a repeated "name". An asset without "entry" ends
// with bits 0b01100 of the 0b11100 it needs.
TEST(PlainBundleIndexTest, LeavesEveryOtherTextToTheTreeReading) {
  for (const char* text : {
           "",
           "[]",
           R"({"name": "ui"})",
           R"({"assets": []})",
           R"({"name": 1, "assets": []})",
           R"({"name": "ui", "assets": {}})",
           R"({"name": "ui", "name": "ui", "assets": []})",
           R"({"name": "ui", "assets": [], "assets": []})",
           R"({"name": "ui", "assets": [1]})",
           R"({"name": "ui", "assets": [{"name": "a", "type": "T"}]})",
           R"({"name": "ui", "assets": [{"name": "a", "type": "T", "entry": 0}]})",
           R"({"name": "ui", "assets": [{"name": "a", "type": "T", "entry": "e", "name": "b"}]})",
           R"({"name": "ui", "assets": []} x)",
           R"({"name": "ui", "assets": [],})",
           "{\"name\": \"\xFF\", \"assets\": []}",
       }) {
    EXPECT_FALSE(ReadPlainBundleIndex(Bytes(text))) << text;
  }
}

// Every character of an index replaced or dropped: whatever still reads as plain must read as
// the tree reads it.
TEST(PlainBundleIndexTest, EveryChangedCharacterOfAnIndexReadsAsTheTreeReadsIt) {
  for (const std::string index : {kIndex, kWrittenIndex}) {
    for (std::size_t at = 0; at < index.size(); ++at) {
      std::string dropped = index;
      dropped.erase(at, 1);
      ExpectSameAsTree(dropped);
      // Structural characters break the nesting, while 0x1F and a lone 0xC3 are not allowed inside
      // a JSON string; 0x7F is, but it is not printable ASCII.
      for (char c : std::string("{}[],:\"\\a0 \x7F\x1F\xC3")) {
        std::string changed = index;
        changed[at] = c;
        ExpectSameAsTree(changed);
      }
    }
  }
}

}  // namespace
}  // namespace engine
