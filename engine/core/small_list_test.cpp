#include "engine/core/small_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::SmallList;

std::vector<std::string> Items(const SmallList<std::string>& list) {
  return {list.begin(), list.end()};
}

TEST(SmallList, KeepsEveryElementInOrderAcrossTheFirstAndTheRest) {
  for (int count : {0, 1, 2, 5}) {
    SCOPED_TRACE(count);
    SmallList<std::string> list;
    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i) {
      list.push_back("item " + std::to_string(i));
      expected.push_back("item " + std::to_string(i));
    }
    EXPECT_EQ(list.size(), expected.size());
    EXPECT_EQ(list.empty(), count == 0);
    EXPECT_EQ(Items(list), expected);

    list.clear();
    EXPECT_TRUE(list.empty());
    list.push_back("again");
    EXPECT_EQ(Items(list), std::vector<std::string>{"again"});
  }
}

TEST(SmallList, AListOfValuesKeepsThemInOrder) {
  EXPECT_TRUE((SmallList<std::string>{}).empty());
  EXPECT_EQ(Items({"one"}), std::vector<std::string>{"one"});
  EXPECT_EQ(Items({"one", "two", "three"}), (std::vector<std::string>{"one", "two", "three"}));
}

TEST(SmallList, AMoveTakesEveryElementAndLeavesTheSourceEmpty) {
  SmallList<std::unique_ptr<int>> source;
  for (int i = 0; i < 3; ++i) source.push_back(std::make_unique<int>(i));
  SmallList<std::unique_ptr<int>> taken = std::exchange(source, {});
  EXPECT_TRUE(source.empty());
  ASSERT_EQ(taken.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(*taken[i], i);

  source.push_back(std::make_unique<int>(7));
  taken = std::move(source);
  EXPECT_TRUE(source.empty());
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(*taken[0], 7);
}

}  // namespace
