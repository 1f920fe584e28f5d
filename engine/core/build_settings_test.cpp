/*
 * Checks how BuildSettings reads its file, when it reads it, and what it logs when the file or a
 * value is unusable. Each test gets a fresh TestWorld and puts the file in place before it first
 * asks for the service, because that first request is what reads it. The log is then checked as
 * closely as the values.
 */
#include "engine/core/build_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/files.h"
#include "testing/test_world.h"

namespace {

void WriteSettings(testing::TestWorld& world, const std::string& text) {
  testing::WriteText(world->GetPaths().streamingAssetsPath + "/build-settings.json", text);
}

TEST(BuildSettings, ReadsTextsAndListsFromThePackedFile) {
  testing::TestWorld world;
  WriteSettings(world, R"({"cacheFolderName": "Cache", "arrPubCDN": ["http://a/", "http://b/"]})");
  auto& settings = world->Service<engine::BuildSettings>();
  EXPECT_EQ(settings.Text("cacheFolderName"), "Cache");
  EXPECT_EQ(settings.TextList("arrPubCDN"), (std::vector<std::string>{"http://a/", "http://b/"}));
  EXPECT_FALSE(settings.Text("appVersion").has_value());
  EXPECT_TRUE(settings.TextList("arrDevCDN").empty());
  EXPECT_TRUE(world.Logs().empty());
}

TEST(BuildSettings, IsReadOncePerWorld) {
  testing::TestWorld world;
  WriteSettings(world, R"({"appVersion": "1.0"})");
  auto& settings = world->Service<engine::BuildSettings>();
  // The service already exists, so this second file must have no effect: the next lookup still
  // gives 1.0, and only Set changes the value.
  WriteSettings(world, R"({"appVersion": "2.0"})");
  EXPECT_EQ(world->Service<engine::BuildSettings>().Text("appVersion"), "1.0");
  settings.Set("appVersion", "3.0");
  EXPECT_EQ(settings.Text("appVersion"), "3.0");
}

TEST(BuildSettings, MissingFileGivesNoSettingsSilently) {
  testing::TestWorld world;
  EXPECT_FALSE(world->Service<engine::BuildSettings>().Has("appVersion"));
  EXPECT_TRUE(world.Logs().empty());
}

TEST(BuildSettings, MalformedFileOrValueLogsAnErrorWithoutItsContent) {
  struct Case {
    const char* file;
    const char* key;
  };
  // The first and last files fail as a whole, leaving no settings, so TextList finds no key and
  // adds no second error. In the middle two the file is fine and TextList itself logs. Either way
  // there is exactly one error.
  for (const Case& c : {Case{R"(["not", "an object"])", "arrDevCDN"},
                        Case{R"({"arrDevCDN": "secret-text"})", "arrDevCDN"},
                        Case{R"({"arrDevCDN": ["ok", 3]})", "arrDevCDN"}, Case{"{broken", "x"}}) {
    testing::TestWorld world;
    WriteSettings(world, c.file);
    EXPECT_TRUE(world->Service<engine::BuildSettings>().TextList(c.key).empty()) << c.file;
    // Asserted rather than expected, because the next line indexes the first message.
    ASSERT_EQ(world.Messages(engine::LogType::Error).size(), 1u) << c.file;
    EXPECT_EQ(world.Messages(engine::LogType::Error)[0].find("secret"), std::string::npos);
  }
}

TEST(BuildSettings, AnUnreadableFileLogsOneErrorAndGivesNoSettings) {
  testing::TestWorld world;
  // A directory in the file's place exists but cannot be read as a file, which takes the path that
  // logs, not the silent one for a missing file.
  std::filesystem::create_directories(world->GetPaths().streamingAssetsPath +
                                      "/build-settings.json");
  EXPECT_FALSE(world->Service<engine::BuildSettings>().Has("appVersion"));
  EXPECT_EQ(world.Messages(engine::LogType::Error).size(), 1u);
}

}  // namespace
