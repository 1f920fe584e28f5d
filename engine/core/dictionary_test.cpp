/*
 * Checks that StableDictionary iterates in insertion order after erases and re-insertions, and
 * that lookups still work once a dictionary with erased entries has been moved.
 */
#include "engine/core/dictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, int>>;

// Copies the entries out in iteration order, so that a comparison covers order as well as content.
Entries InOrder(const engine::StableDictionary<std::string, int>& dictionary) {
  Entries entries;
  for (const auto& [key, value] : dictionary) entries.emplace_back(key, value);
  return entries;
}

TEST(StableDictionary, KeepsInsertionOrderThroughErasesAndAReturningKey) {
  engine::StableDictionary<std::string, int> dictionary;
  // Each value is its key's character code, so a value that ends up under the wrong key shows.
  for (const char* key : {"a", "b", "c", "d"}) dictionary[key] = static_cast<int>(key[0]);
  EXPECT_EQ(dictionary.erase("b"), 1u);
  EXPECT_EQ(dictionary.erase("b"), 0u);
  dictionary["b"] = 1;  // a key that returns goes to the end
  // Changing a value that is already there does not move its key: the order becomes a, c, d, b.
  dictionary["c"] += 1;
  EXPECT_EQ(InOrder(dictionary), (Entries{{"a", 'a'}, {"c", 'c' + 1}, {"d", 'd'}, {"b", 1}}));
  EXPECT_EQ(dictionary.size(), 4u);
  EXPECT_EQ(dictionary.count("b"), 1u);
  EXPECT_EQ(dictionary.at("d"), 'd');
  EXPECT_THROW(dictionary.at("missing"), std::out_of_range);
  EXPECT_EQ(dictionary.find("missing"), dictionary.end());
}

TEST(StableDictionary, AMovedDictionaryStillFindsEveryEntry) {
  engine::StableDictionary<std::string, int> original;
  for (int i = 0; i < 100; ++i) original[std::to_string(i)] = i;
  // Drops the 50 even keys, so the move has to carry over a dictionary with erasures throughout.
  for (int i = 0; i < 100; i += 2) original.erase(std::to_string(i));
  engine::StableDictionary<std::string, int> moved = std::move(original);
  for (int i = 1; i < 100; i += 2) {
    auto found = moved.find(std::to_string(i));
    ASSERT_NE(found, moved.end());
    EXPECT_EQ(found->second, i);
  }
  EXPECT_EQ(moved.size(), 50u);
  // "0" was added first but erased, so the oldest key left is "1".
  EXPECT_EQ(moved.begin()->first, "1");
}

}  // namespace
