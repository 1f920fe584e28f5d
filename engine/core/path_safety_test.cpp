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

}  // namespace
}  // namespace engine
