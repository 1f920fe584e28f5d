/*
 * Checks that bundle files are reproducible, that bad input is refused, and that write errors are
 * reported. Bundles are written into a test world's folder and read back in two ways: through
 * libzip directly for entry names and dates, and through AssetBundle for the asset names a user of
 * the bundle would see.
 */
#include "engine/content/bundle_writer.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "engine/content/asset_bundle.h"
#include "testing/expected.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace engine {
namespace {

using ::testing::Bytes;
using ::testing::ReadBytes;

// What the tests compare of a zip entry; the defaulted comparison lets whole lists be checked at
// once.
struct Entry {
  std::string name;
  std::time_t mtime;
  bool operator==(const Entry&) const = default;
};

// Lists the entries in archive order, so a comparison also checks that the index comes first.
std::vector<Entry> Entries(const std::filesystem::path& path) {
  std::vector<Entry> entries;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
  EXPECT_NE(archive, nullptr);
  if (!archive) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    // The name is copied into a string here, because stat.name points into memory that belongs to
    // the archive.
    entries.push_back({stat.name, stat.mtime});
  }
  // Nothing was changed, so the archive is discarded rather than closed.
  zip_discard(archive);
  return entries;
}

TEST(BundleWriter, TheSameContentGivesTheSameBytesWhateverTheOrderOrTime) {
  testing::TestWorld world;
  // Deliberately not in name order, so neither adding forwards nor backwards matches the sorted
  // order in the file.
  const std::vector<std::pair<std::string, std::string>> assets = {
      {"Assets/b.txt", "second"}, {"Assets/a.txt", "first"}, {"Assets/c.txt", "third"}};
  BundleWriter forward("ui");
  for (const auto& [name, text] : assets) EXPECT_TRUE(forward.Add(name, "TextAsset", Bytes(text)));
  BundleWriter backward("ui");
  for (auto it = assets.rbegin(); it != assets.rend(); ++it) {
    EXPECT_TRUE(backward.Add(it->first, "TextAsset", Bytes(it->second)));
  }
  const auto first = world.Root() / "first.bundle";
  const auto second = world.Root() / "second.bundle";
  ASSERT_TRUE(forward.Write(first.string()));
  ASSERT_TRUE(backward.Write(second.string()));
  EXPECT_EQ(ReadBytes(first), ReadBytes(second));

  // Entries are dated 1980-01-01 00:00, the earliest date a zip can hold, never the time written.
  std::tm date{};
  // tm_year counts from 1900, so 80 means 1980, and the month left at 0 is January.
  date.tm_year = 80;
  date.tm_mday = 1;
  // Lets mktime work out daylight saving itself. A DOS date has no time zone and is read as local
  // time, so the expected value has to be local as well.
  date.tm_isdst = -1;
  const std::time_t dated = std::mktime(&date);
  EXPECT_EQ(
      Entries(first),
      (std::vector<Entry>{
          {"bundle.json", dated}, {"assets/0", dated}, {"assets/1", dated}, {"assets/2", dated}}));

  auto bundle = testing::Held(AssetBundle::LoadFromFile(first.string()));
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->GetAllAssetNames(),
            (std::vector<std::string>{"Assets/a.txt", "Assets/b.txt", "Assets/c.txt"}));
}

TEST(BundleWriter, RefusesNamesThatCouldEscapeAFolderRepeatsAndMissingTypes) {
  testing::TestWorld world;
  BundleWriter writer("ui");
  EXPECT_TRUE(writer.Add("Assets/a.txt", "TextAsset", Bytes("a")));
  // Covers an empty name, an absolute path, ".." at the start and in the middle, a backslash, an
  // embedded NUL, a repeat of the asset added above, a missing type, and bytes that are not UTF-8
  // in the name and in the type.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"", "TextAsset"},
      {"/etc/passwd", "TextAsset"},
      {"../up.txt", "TextAsset"},
      {"Assets/../../up.txt", "TextAsset"},
      {"Assets\\a.txt", "TextAsset"},
      {std::string("a\0b", 3), "TextAsset"},
      {"Assets/a.txt", "TextAsset"},
      {"Assets/b.txt", ""},
      {"Assets/\x90.txt", "TextAsset"},
      {"Assets/c.txt", "Text\xff"},
  };
  for (const auto& [name, type] : refused) {
    EXPECT_FALSE(testing::FailureText(writer.Add(name, type, Bytes("x"))).empty()) << name;
  }
  const auto path = world.Root() / "ui.bundle";
  ASSERT_TRUE(writer.Write(path.string()));
  auto bundle = testing::Held(AssetBundle::LoadFromFile(path.string()));
  ASSERT_NE(bundle, nullptr);
  // The refused calls must leave the writer usable and add nothing, so the first asset is the only
  // one in the bundle.
  EXPECT_EQ(bundle->GetAllAssetNames(), std::vector<std::string>{"Assets/a.txt"});
}

TEST(BundleWriter, RefusesABundleNameThatIsNotUtf8) {
  testing::TestWorld world;
  // The constructor has no way to report a failure, so the bad bundle name comes to light in Write
  // and the Add below still succeeds.
  BundleWriter writer("ui\xff");
  EXPECT_TRUE(writer.Add("a", "TextAsset", Bytes("a")));
  EXPECT_FALSE(testing::FailureText(writer.Write((world.Root() / "ui.bundle").string())).empty());
}

TEST(BundleWriter, ReportsAPathItCannotWrite) {
  testing::TestWorld world;
  BundleWriter writer("ui");
  EXPECT_TRUE(writer.Add("a", "TextAsset", Bytes("a")));
  // Write does not create missing folders, so this path cannot be written.
  const std::string error =
      testing::FailureText(writer.Write((world.Root() / "no-such-folder" / "ui.bundle").string()));
  // Checks just the writer's own wording, since the reason after it comes from libzip or the
  // system.
  EXPECT_NE(error.find("Could not write bundle 'ui'"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
