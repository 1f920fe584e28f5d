// Runs the dev runner on the packed sample application and reads what the game printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/command.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace {

namespace fs = std::filesystem;

// The tests pack a content source with the real packer, run the client's script command on the
// result and read its status, output and stored files. Packing has to come first: RunSample only
// builds an argument string for the folder that PackSample fills, and Tarnwick is what starts the
// client. Tests with a game of their own write scripts under src and call PackAndRunSource, which
// does both steps. Everything lives below the root of one TestWorld, so two runs within a test can
// share a data folder.
class ScriptRunner : public ::testing::Test {
 protected:
  // Packs a content source into <root>/<to>; whether tarnwick-pack succeeded.
  bool Pack(const fs::path& source, const std::string& to) {
    return testing::RunCommand(std::string(TARNWICK_PACK_PATH) + " " + source.string() + " " +
                                   (world.Root() / to).string(),
                               world.Root())
               .status == 0;
  }
  // The sample application into <root>/sample.
  bool PackSample() { return Pack(TARNWICK_SAMPLE_PATH, "sample"); }
  // Packs the test's own source <root>/src into <root>/packed and runs it with <root>/data.
  testing::CommandResult PackAndRunSource() {
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and so
    // cannot be used in a function that returns one.
    EXPECT_TRUE(Pack(world.Root() / "src", "packed"));
    return Tarnwick("script --app " + (world.Root() / "packed/app").string() + " --data " +
                    (world.Root() / "data").string());
  }

  // Runs tarnwick with its data home and home inside the test's folder, never the real ones.
  testing::CommandResult Tarnwick(const std::string& arguments,
                                  const std::string& environment = "") {
    return testing::RunCommand("XDG_DATA_HOME=" + dataHome.string() +
                                   " HOME=" + (world.Root() / "home").string() + " " + environment +
                                   " " + TARNWICK_PATH + " " + arguments,
                               world.Root());
  }

  std::string RunSample(const std::string& arguments = "") {
    return "script --app " + app.string() + " " + arguments;
  }

  // Must stay first of the three members, since app and dataHome are computed from world.Root() in
  // declaration order.
  testing::TestWorld world;
  fs::path app = world.Root() / "sample/app";
  fs::path dataHome = world.Root() / "xdg";
};

TEST_F(ScriptRunner, RunsTheSampleGameUntilItQuits) {
  ASSERT_TRUE(PackSample());
  // The limit of 300 is well above the 90 frames the game reports, so the run ends through the
  // game's own quit and not through the limit.
  auto run = Tarnwick(RunSample("--data " + (world.Root() / "data").string() + " --frames 300"));
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* line : {"Awake", "Init", "ran 90 frames", "Quit"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
  }
}

TEST_F(ScriptRunner, TheSampleGameCountsItsRunsInTheKeyStore) {
  ASSERT_TRUE(PackSample());
  const fs::path data = world.Root() / "data";
  // Fixes the language, so that the expected line does not depend on the locale of the machine
  // running the test.
  const std::string language = "TARNWICK_SYSTEM_LANGUAGE=German";
  // The first run leaves the count that the second one reads, so a failure here ends the test at
  // once.
  ASSERT_EQ(Tarnwick(RunSample("--data " + data.string()), language).status, 0);
  auto second = Tarnwick(RunSample("--data " + data.string()), language);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find("run 2 in German, gateway http://127.0.0.1:8701/update_addr? of 1"),
            std::string::npos)
      << second.out;
  // Compares the whole file, so the store must hold this one key and nothing else. The value is 2
  // because both runs used the same data folder.
  EXPECT_EQ(testing::ReadText(data / "versionCode"),
            "\xEF\xBB\xBFUnknowName = {\n    [\"sample_runs\"] = 2,\n}\n");
}

TEST_F(ScriptRunner, WithoutDataTheKeyStoreLastsInTheApplicationsFolderOfTheDataHome) {
  ASSERT_TRUE(PackSample());
  ASSERT_EQ(Tarnwick(RunSample()).status, 0);
  auto second = Tarnwick(RunSample());
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find("run 2 in"), std::string::npos) << second.out;
  EXPECT_TRUE(fs::exists(dataHome / "tarnwick/com.tarnwick.sample/versionCode"));
  // HOME is set as well, so this shows that XDG_DATA_HOME wins: nothing may be created for the
  // fallback below the home folder.
  EXPECT_FALSE(fs::exists(world.Root() / "home"));
}

TEST_F(ScriptRunner, WithoutDataAnApplicationWithoutIdentifierIsRefused) {
  ASSERT_TRUE(PackSample());
  // Still valid JSON, but without the identifier that names the default data folder. The client
  // must refuse before it creates anything in the data home, as the last check shows.
  testing::WriteText(app / "build-settings.json", "{}");
  auto run = Tarnwick(RunSample());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("appIdentifier is missing"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dataHome));
}

// A frame limit reached while the scripts are still loading is a clean stop, said as such.
TEST_F(ScriptRunner, AFrameLimitBeforeTheScriptsHaveLoadedEndsCleanly) {
  ASSERT_TRUE(PackSample());
  // With 0 the stepping loop is never entered; with 1 and 2 it ends before loading is done.
  for (const char* frames : {"0", "1", "2"}) {
    auto run =
        Tarnwick(RunSample("--data " + (world.Root() / "data").string() + " --frames " + frames));
    EXPECT_EQ(run.status, 0) << frames << ": " << run.err;
    // The text stops at "before" on purpose: RunScripts words the rest differently depending on
    // whether the script list had loaded, and both endings are accepted here.
    EXPECT_NE(run.err.find(std::string("tarnwick: stopped after ") + frames + " frames, before"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("Awake"), std::string::npos) << run.out;
  }
}

TEST_F(ScriptRunner, AMissingMainFailsWithStatusOne) {
  // One other script keeps the list from being empty. The host then gets through the whole list
  // and fails only at "Main", which RunScripts tells apart by a loaded count equal to a total
  // above 0.
  testing::WriteText(world.Root() / "src/Assets/Scripts/Other.txt", "print('other')");
  auto run = PackAndRunSource();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("tarnwick: \"Main\" failed to load"), std::string::npos) << run.err;
}

TEST_F(ScriptRunner, AGameThatEndsTheProcessThroughItsJavaSideRunsNoFurtherFrame) {
  // Update asks for the quit in its third call. RunScripts tests for the end before each step, so
  // the third frame still prints and a fourth must not begin.
  testing::WriteText(world.Root() / "src/Assets/Scripts/Main.txt", R"(
local frames = 0
function Update()
  frames = frames + 1
  print("frame " .. frames)
  if frames == 3 then Shell.Game.Plat.DeviceUtil.Quit() end
end
)");
  auto run = PackAndRunSource();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("frame 3"), std::string::npos) << run.out << run.err;
  EXPECT_EQ(run.out.find("frame 4"), std::string::npos) << run.out;
}

TEST_F(ScriptRunner, HelpExplainsEveryOptionAndExitsWithZero) {
  auto top = Tarnwick("--help");
  EXPECT_EQ(top.status, 0) << top.err;
  EXPECT_NE(top.out.find("script"), std::string::npos) << top.out;
  auto script = Tarnwick("script --help");
  EXPECT_EQ(script.status, 0) << script.err;
  for (const char* option :
       {"--app", "--data", "--frames", "--dt", "XDG_DATA_HOME", "Exit status"}) {
    EXPECT_NE(script.out.find(option), std::string::npos) << option << " in " << script.out;
  }
}

TEST_F(ScriptRunner, BadArgumentsExitWithTwoAndSayWhatIsWrong) {
  // Writing a file creates the folder around it, so the cases built on this path get past the
  // check for a missing application folder and fail on the argument under test.
  testing::WriteText(world.Root() / "empty/placeholder", "");
  const std::string empty = "script --app " + (world.Root() / "empty").string();
  const std::pair<std::string, std::string> cases[] = {
      {"", "subcommand"},
      {"script", "--app is required"},
      {"script --app " + (world.Root() / "nowhere").string(), "no application folder"},
      {empty + " stray", "unknown argument 'stray'"},
      {"script --bogus 1 --app x", "unknown argument '--bogus'"},
      {empty + " --frames x", "--frames"},
      {empty + " --frames -1", "--frames"},
      {empty + " --frames", "--frames"},
      {empty + " --dt 0", "--dt"},
      {empty + " --dt 0.5", "--dt: 0.5 is above the engine's frame-time cap of 0.333333 s"},
  };
  // The arguments are added to both failure messages, as the loop's line number alone would not
  // tell which case broke.
  for (const auto& [arguments, message] : cases) {
    auto run = Tarnwick(arguments);
    EXPECT_EQ(run.status, 2) << arguments << ": " << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << arguments << ": " << run.err;
  }
}

}  // namespace
