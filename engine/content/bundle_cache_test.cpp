/*
 * Exercises the bundle cache against a real folder in a test world. The tests store small byte
 * strings, then compare files, paths or a listing of the whole tree with what is expected, so that
 * stray or missing files show up as well as wrong return values.
 */
#include "engine/content/bundle_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "testing/test_world.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Mixes upper and lower case, so both forms of hex digit are covered wherever this hash is
// accepted.
const std::string kHash = "0123456789abcdef0123456789ABCDEF";
const std::string kOtherHash = "ffffffffffffffffffffffffffffffff";

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Reads in binary so that no bytes are translated. A file that cannot be opened reads as an empty
// string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the parent folders first, because an output stream does not create them.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Every path under the folder, relative to it.
std::set<std::string> Tree(const fs::path& folder) {
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    paths.insert(entry.path().lexically_relative(folder).string());
  }
  return paths;
}

class BundleCacheTest : public ::testing::Test {
 protected:
  // The order of these members matters: root is computed from world and cache from root, and
  // members are initialised in the order they are declared.
  testing::TestWorld world;
  fs::path root = fs::path(world->GetPaths().persistentDataPath) / "Bundles";
  BundleCache cache{root};
};

TEST_F(BundleCacheTest, StoresEachVersionAtItsOwnPathAndReplacesItWhole) {
  EXPECT_FALSE(cache.IsCached("ui", kHash));
  // Stores the first hash twice and a second hash once, so the loop covers both replacing a
  // version and keeping two versions side by side.
  for (const auto& [hash, text] :
       {std::pair{kHash, "version one"}, std::pair{kHash, "two"}, std::pair{kOtherHash, "other"}}) {
    Status stored = cache.Store("ui", hash, Bytes(text));
    ASSERT_TRUE(stored) << stored.error().message;
  }

  EXPECT_TRUE(cache.IsCached("ui", kHash));
  EXPECT_EQ(cache.PathFor("ui", kHash), (root / "ui" / kHash / "__data").string());
  // The replacement is shorter than the first text, so leftovers of "version one" would show here.
  EXPECT_EQ(ReadText(cache.PathFor("ui", kHash)), "two");
  EXPECT_EQ(ReadText(cache.PathFor("ui", kOtherHash)), "other");
  // Just the data file may remain, so a temporary file left by the replacement would fail this.
  EXPECT_EQ(Tree(root / "ui" / kHash), std::set<std::string>{"__data"});
}

TEST_F(BundleCacheTest, InvalidNamesAndHashesTouchNothing) {
  const fs::path outside = root.parent_path();
  WriteText(outside / "sentinel.txt", "keep");
  // Taken from the parent of the cache root, so a write that lands beside the root is noticed too.
  // The sentinel also makes sure that there is a file that could be lost.
  const std::set<std::string> before = Tree(outside);
  // Each pair has one bad half and one good one, so a refusal can be put down to a single cause.
  // The hashes are empty, 31 digits, 33 digits, 32 characters that are not hex, and a path leading
  // upwards.
  const std::vector<std::pair<std::string, std::string>> invalid = {
      {"", kHash},
      {".", kHash},
      {"..", kHash},
      {"a/b", kHash},
      {"a\\b", kHash},
      {std::string("a\0b", 3), kHash},
      {"/tmp", kHash},
      {"ui", ""},
      {"ui", kHash.substr(1)},
      {"ui", kHash + "0"},
      {"ui", std::string(32, 'g')},
      {"ui", "../../../../../../../../../../tmp"},
  };
  for (const auto& [name, hash] : invalid) {
    SCOPED_TRACE(name + " " + hash);
    Status stored = cache.Store(name, hash, Bytes("x"));
    ASSERT_FALSE(stored);
    EXPECT_FALSE(stored.error().message.empty());
    EXPECT_FALSE(cache.IsCached(name, hash));
    EXPECT_EQ(cache.PathFor(name, hash), "");
  }
  for (const std::string name : {"", ".", "..", "a/b", "/tmp"})
    EXPECT_FALSE(cache.ClearByName(name));
  EXPECT_EQ(Tree(outside), before);
}

TEST_F(BundleCacheTest, RefusesAPathThatALinkWouldLeadOutOfTheRoot) {
  const fs::path elsewhere = world.Root() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(root);
  // The name "linked" is valid in itself, so what has to refuse it is the check of the resolved
  // path.
  fs::create_directory_symlink(elsewhere, root / "linked");

  EXPECT_FALSE(cache.Store("linked", kHash, Bytes("x")));
  EXPECT_EQ(cache.PathFor("linked", kHash), "");
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(BundleCacheTest, ClearByNameDropsEveryVersionOfOnlyThatBundle) {
  ASSERT_TRUE(cache.Store("ui", kHash, Bytes("a")));
  ASSERT_TRUE(cache.Store("ui", kOtherHash, Bytes("b")));
  ASSERT_TRUE(cache.Store("fonts", kHash, Bytes("c")));

  EXPECT_TRUE(cache.ClearByName("ui"));
  EXPECT_FALSE(cache.IsCached("ui", kHash));
  EXPECT_FALSE(cache.IsCached("ui", kOtherHash));
  EXPECT_TRUE(cache.IsCached("fonts", kHash));
  // Nothing to remove counts as success; false is kept for invalid names and failed removals.
  EXPECT_TRUE(cache.ClearByName("never-cached"));
}

TEST_F(BundleCacheTest, ClearAllDropsEveryBundleVersionAndNothingElse) {
  ASSERT_TRUE(cache.Store("ui", kHash, Bytes("a")));
  ASSERT_TRUE(cache.Store("ui", kOtherHash, Bytes("b")));
  ASSERT_TRUE(cache.Store("fonts", kHash, Bytes("c")));
  WriteText(root / "CachedFiles.txt", "list");
  WriteText(root / "logs" / "today.txt", "log");
  // Shares a folder with a cached version, so "fonts" must outlive the removal of its last
  // version.
  WriteText(root / "fonts" / "readme.txt", "note");
  // The folder has a valid name and hash but no data file, which is what keeps ClearAll from
  // treating it as a version.
  WriteText(root / "notes" / kHash / "draft.txt", "not a bundle version");

  EXPECT_TRUE(cache.ClearAll());
  EXPECT_FALSE(cache.IsCached("ui", kHash));
  EXPECT_FALSE(cache.IsCached("fonts", kHash));
  EXPECT_EQ(Tree(root), (std::set<std::string>{"CachedFiles.txt", "logs", "logs/today.txt", "fonts",
                                               "fonts/readme.txt", "notes", "notes/" + kHash,
                                               "notes/" + kHash + "/draft.txt"}));
  // A root that was never created has nothing to clear, and that is reported as success.
  EXPECT_TRUE(BundleCache(world.Root() / "absent").ClearAll());
}

}  // namespace
}  // namespace engine
