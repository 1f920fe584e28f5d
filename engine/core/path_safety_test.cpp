#include "engine/core/path_safety.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/files.h"
#include "testing/test_world.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(ResolvesInsideFolder, FoldsDotsAndFollowsLinksBeforeComparing) {
  testing::TestWorld world;
  const fs::path folder = world.Root() / "cache";
  testing::WriteText(folder / "a/file", "x");
  testing::WriteText(world.Root() / "outside/file", "x");
  fs::create_directory_symlink(world.Root() / "outside", folder / "link");
  const std::pair<fs::path, bool> cases[] = {
      {folder / "a/file", true},      {folder / "new/not/yet", true},
      {folder / "a/../a/file", true}, {folder / "../outside/file", false},
      {folder / "link/file", false},  {folder, false},
      {folder / ".", false},          {folder.string() + "//a", true},
  };
  for (const auto& [path, inside] : cases) {
    EXPECT_EQ(ResolvesInsideFolder(folder, path), inside) << path;
  }
}

TEST(PlainName, AllowsOnlyWhatNeedsNoEscapingInAnAddressOrAFolder) {
  const std::pair<const char*, bool> cases[] = {
      {"ui", true},         {"com.tarnwick.sample", true},
      {"Map_2-b", true},    {"", false},
      {".hidden", false},   {"..", false},
      {"my folder", false}, {"a/b", false},
      {"a\\b", false},      {"caf\xC3\xA9", false},
      {"a%20b", false},     {"a?b", false},
  };
  for (const auto& [name, plain] : cases) EXPECT_EQ(IsPlainName(name), plain) << name;
}

TEST(PlainName, ConversionLowersAndReplacesTheRest) {
  const std::pair<const char*, const char*> cases[] = {
      {"UI", "ui"},           {"My Folder", "my_folder"},
      {".hidden", "_hidden"}, {"Caf\xC3\xA9 Menu", "caf__menu"},
      {"a.b-c_d", "a.b-c_d"},
  };
  for (const auto& [text, name] : cases) {
    EXPECT_EQ(ToPlainName(text), name) << text;
    EXPECT_TRUE(IsPlainName(ToPlainName(text))) << text;
  }
}

}  // namespace
}  // namespace engine
