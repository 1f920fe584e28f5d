// tarnwick-pack as a user runs it: arguments, exit statuses and what it prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/command.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace {

namespace fs = std::filesystem;

// Each test runs the packer as a user would and checks the exit status, the two output streams and
// the files left behind. The fixture is built anew for each test and writes a source folder with
// one script asset, so a test adds only the files its own case needs. Pack joins the program path
// and the arguments as plain text, without quoting.
class PackCommand : public ::testing::Test {
 protected:
  PackCommand() { testing::WriteText(source / "Assets/Scripts/Main.txt", "x"); }

  testing::CommandResult Pack(const std::string& arguments) {
    return testing::RunCommand(std::string(TARNWICK_PACK_PATH) + " " + arguments, world.Root());
  }

  // Must stay declared before source: members are built in declaration order, and source's
  // initialiser calls world.Root().
  testing::TestWorld world;
  fs::path source = world.Root() / "src";
};

TEST_F(PackCommand, BuildsFromTheCommandLine) {
  auto packed = Pack(source.string() + " " + (world.Root() / "out").string());
  EXPECT_EQ(packed.status, 0) << packed.err;
  // An exact match, newline included, so it also shows that the legacy part of the line is left
  // out when there are no legacy bundles.
  EXPECT_EQ(packed.out, "tarnwick-pack: 2 assets in 2 bundles\n");
  EXPECT_TRUE(fs::exists(world.Root() / "out/app/aa/catalog.json"));
}

TEST_F(PackCommand, CountsTheLegacyBundlesWhenTheSourceAsksForThem) {
  testing::WriteText(source / "Assets/Res/UI/bg.txt", "x");
  testing::WriteText(source / "pack.json", R"({"legacy": {"include": ["Assets/Res/**"]}})");
  auto packed = Pack(source.string() + " " + (world.Root() / "out").string());
  EXPECT_EQ(packed.status, 0) << packed.err;
  // Two files were added but the asset count rises only from 2 to 3: bg.txt counts as an asset,
  // pack.json does not.
  EXPECT_EQ(packed.out, "tarnwick-pack: 3 assets in 3 bundles, 1 legacy bundles\n");
  EXPECT_TRUE(fs::exists(world.Root() / "out/app/!assets/res_ui.pkg"));
  EXPECT_TRUE(fs::exists(world.Root() / "out/app/!assets/AssetBundles"));
}

TEST_F(PackCommand, HelpExplainsEveryArgument) {
  auto help = Pack("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"SRC", "OUT", "pack.json", "Exit status"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word << " in " << help.out;
  }
}

TEST_F(PackCommand, BadArgumentsExitWithTwoAndSayWhatIsWrong) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "SRC is required"},
      {source.string(), "OUT is required"},
      {source.string() + " out stray", "unknown argument 'stray'"},
      {"--fast " + source.string() + " out", "unknown argument '--fast'"},
  };
  for (const auto& [arguments, message] : cases) {
    auto run = Pack(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_NE(run.err.find(message), std::string::npos) << arguments << ": " << run.err;
  }
}

TEST_F(PackCommand, AnOutputFolderAboveTheSourceIsRefusedWithStatusOne) {
  // With OUT set to z, OUT/app is this very source folder, and the packer empties OUT/app before
  // writing. The refusal must therefore come before anything is deleted, which the last check
  // proves by reading the script back.
  const fs::path nested = world.Root() / "z/app";
  testing::WriteText(nested / "Assets/Scripts/Main.txt", "keep me");
  auto run = Pack(nested.string() + " " + (world.Root() / "z").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("source folder"), std::string::npos) << run.err;
  EXPECT_EQ(testing::ReadText(nested / "Assets/Scripts/Main.txt"), "keep me");
}

TEST_F(PackCommand, WarningsGoToStandardError) {
  // gone.txt is never created, so the link points at nothing. The build still succeeds, and the
  // warning must be all that standard error holds.
  fs::create_symlink(world.Root() / "gone.txt", source / "Assets/Scripts/Gone.txt");
  auto run = Pack(source.string() + " " + (world.Root() / "out").string());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "tarnwick-pack: warning: skipped the dangling link Assets/Scripts/Gone.txt\n");
}

}  // namespace
