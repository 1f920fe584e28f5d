/*
 * Checks the key store from outside: tests save through GameDefine, then compare the file's raw
 * text, the value read back and the logged lines. Tests of reading plant the file's text directly,
 * so they do not depend on what a save would write. The store asks the current world for its
 * folder at each call, so the fixture's test world decides which file a test touches.
 */
#include "shell/foundation/persistent_key_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "shell/foundation/game_define.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace Game {
namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

class KeyStore : public ::testing::Test {
 protected:
  std::string StoreText() { return testing::ReadText(PersistentKeyStore::FilePath()); }
  // Bypasses the store's key and value checks, so a test can plant text that a save would refuse
  // or not produce.
  void WriteStore(const std::string& text) {
    testing::WriteText(PersistentKeyStore::FilePath(), text);
  }
  void PackVersionCode(const std::string& code) {
    testing::WriteText(world->GetPaths().streamingAssetsPath + "/aa/version.txt",
                       "VersionInfo = { app_ver_code = " + code + ", }");
  }
  testing::TestWorld world;
};

TEST_F(KeyStore, FirstSaveWritesTheExactFile) {
  GameDefine::SaveKey("app_agreen", "1");
  EXPECT_EQ(StoreText(), std::string(kBom) + "UnknowName = {\n    [\"app_agreen\"] = 1,\n}\n");
  EXPECT_EQ(PersistentKeyStore::ReadPersistentValue("app_agreen"), "1");
}

TEST_F(KeyStore, SavesKeepOrderAndAnAbsentValueRemovesTheKey) {
  GameDefine::SaveKey("app_agreen", "1");
  GameDefine::SaveKey("app_ver_code", "3");
  GameDefine::SaveKey("note", "a b");
  GameDefine::SaveKey("list", "a,b");
  EXPECT_EQ(StoreText(), std::string(kBom) +
                             "UnknowName = {\n    [\"app_agreen\"] = 1,\n    [\"app_ver_code\"] = "
                             "3,\n    [\"note\"] = \"ab\",\n    [\"list\"] = \"a,b\",\n}\n");
  // White space in a value is accepted but lost on reading, while a key holding some is refused.
  // The comma survives because the value is written in quotes.
  EXPECT_EQ(PersistentKeyStore::ReadPersistentValue("note"), "ab");
  EXPECT_EQ(PersistentKeyStore::ReadPersistentValue("list"), "a,b");
  GameDefine::SaveKey("app_agreen", std::nullopt);
  EXPECT_EQ(PersistentKeyStore::ReadPersistentValue("app_agreen"), "0");
  EXPECT_EQ(GameDefine::GetSaveKey("app_ver_code"), 3);
}

TEST_F(KeyStore, RemovingAKeyThatIsNotStoredLeavesItUnstored) {
  GameDefine::SaveKey("app_agreen", "1");
  const std::string before = StoreText();
  GameDefine::SaveKey("tap_code", std::nullopt);
  // The file is compared because a read gives "0" whenever the lookup yields no text, so it could
  // not show a key stored without one.
  EXPECT_EQ(StoreText(), before);
  EXPECT_EQ(PersistentKeyStore::ReadPersistentValue("tap_code"), "0");
  EXPECT_EQ(GameDefine::GetSaveKey("tap_code"), 0);
}

TEST_F(KeyStore, MissingEmptyOrRejectedFileReadsAsEmptyWithoutLoggingItsText) {
  EXPECT_EQ(PersistentKeyStore::ReadPersistentValue("app_agreen"), "0");
  EXPECT_EQ(GameDefine::GetSaveKey("tap_code"), 0);
  EXPECT_FALSE(GameDefine::IsCNTap());
  for (const char* text : {"", "secret-token = 7"}) {
    WriteStore(text);
    EXPECT_EQ(PersistentKeyStore::ReadPersistentValue("secret-token"), "0") << text;
    // A save over a rejected file starts from an empty table, so the planted text is gone from the
    // result.
    GameDefine::SaveKey("app_agreen", "1");
    EXPECT_EQ(StoreText(), std::string(kBom) + "UnknowName = {\n    [\"app_agreen\"] = 1,\n}\n");
  }
  for (const auto& entry : world.Logs()) {
    EXPECT_EQ(entry.message.find("secret"), std::string::npos) << entry.message;
  }
}

TEST_F(KeyStore, GetSaveKeyReadsA32BitInteger) {
  const std::pair<const char*, int> good[] = {
      {"7", 7}, {"-3", -3}, {"+4", 4}, {"2147483647", 2147483647}};
  for (const auto& [text, value] : good) {
    WriteStore(std::string("t = { k = ") + text + ", }");
    EXPECT_EQ(GameDefine::GetSaveKey("k"), value) << text;
  }
  // The whole text must be an integer in range: "1.5" throws instead of giving 1, and "2147483648"
  // is one past the largest 32-bit value.
  for (const char* text : {"abc", "1.5", "+-1", "2147483648", "0x10"}) {
    WriteStore(std::string("t = { k = \"") + text + "\", }");
    EXPECT_THROW(GameDefine::GetSaveKey("k"), std::exception) << text;
    // The text still reads back unchanged, so the failure lies in the conversion to a number and
    // not in the store.
    EXPECT_EQ(PersistentKeyStore::ReadPersistentValue("k"), text);
  }
}

TEST_F(KeyStore, RefusesTextsTheFormatCannotCarry) {
  GameDefine::SaveKey("app_agreen", "1");
  const std::string before = StoreText();
  // Each pair has one bad side. For "a b" the character check passes, but stripping gives "ab",
  // which differs from the key, so it is refused.
  const std::pair<const char*, const char*> refused[] = {
      {"k\"", "1"},  {"k", "a=b"},  {"{k", "1"},  {"k", "}"},   {"[k]", "1"},
      {"k", "x--y"}, {"it's", "1"}, {"a b", "1"}, {"a\tb", "1"}};
  for (const auto& [key, value] : refused) {
    // Without this, errors from earlier pairs would add up and the count of one would fail from
    // the second pair on.
    world.ClearLogs();
    GameDefine::SaveKey(key, value);
    EXPECT_EQ(StoreText(), before) << key << " " << value;
    EXPECT_EQ(world.Messages(engine::LogType::Error).size(), 1u) << key << " " << value;
  }
}

TEST_F(KeyStore, CheckTapFlagMarksFreshInstallsAndUpgrades) {
  struct Case {
    std::optional<std::string> storedCode;
    std::optional<std::string> tapCode;
    const char* expectedTap;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "2"},  // fresh install
      {"1", std::nullopt, "1"},           // upgrade from an earlier build
      {"1", "2", "2"},                    // already marked
      {"5", std::nullopt, "0"},           // this build's code already stored
  };
  for (const Case& c : cases) {
    // The cases share one world, so a tap_code left by the previous case would make the next look
    // already marked.
    std::filesystem::remove(PersistentKeyStore::FilePath());
    PackVersionCode("5");
    if (c.storedCode) GameDefine::SaveKey("app_ver_code", *c.storedCode);
    if (c.tapCode) GameDefine::SaveKey("tap_code", *c.tapCode);
    GameDefine::CheckTapFlag();
    EXPECT_EQ(PersistentKeyStore::ReadPersistentValue("tap_code"), c.expectedTap);
    EXPECT_EQ(GameDefine::IsCNTap(), std::string(c.expectedTap) == "2");
  }
}

// Temporary files left beside the store.
std::vector<std::string> Temporaries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The store file itself has this prefix too; the suffix keeps it out of the list.
    if (name.starts_with(PersistentKeyStore::kFileName) && name.ends_with(".tmp")) {
      names.push_back(name);
    }
  }
  return names;
}

TEST_F(KeyStore, ASaveKilledHalfWayLeavesTheOldFileAndTheNextSaveClearsItsTemporary) {
  GameDefine::SaveKey("app_agreen", "1");
  const std::string before = StoreText();
  // Forking confines the size limit and the fatal signal to the child, while both processes use
  // the same folder.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The new file is longer than the limit, so writing it raises SIGXFSZ part of the way in.
    // The save runs on a thread of its own: a writer other than the one that saves next.
    const rlimit limit{16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::thread([] {
      GameDefine::SaveKey("a_rather_long_key_to_pass_the_limit", "123456789");
    }).join();
    // Reached only if the save survives; the normal exit then fails the WIFSIGNALED check. _exit
    // also keeps the child from running the parent's exit handlers.
    _exit(0);
  }
  int status = 0;
  // Waiting first ensures the child has stopped touching the folder before its files are examined.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_EQ(StoreText(), before);
  EXPECT_EQ(PersistentKeyStore::ReadPersistentValue("app_agreen"), "1");
  const std::filesystem::path folder = world->GetPaths().persistentDataPath;
  // One leftover shows that the child died after creating its temporary and before the old file
  // was replaced.
  EXPECT_EQ(Temporaries(folder).size(), 1u);

  GameDefine::SaveKey("tap_code", "1");
  EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
  EXPECT_EQ(PersistentKeyStore::ReadPersistentValue("app_agreen"), "1");
  EXPECT_EQ(PersistentKeyStore::ReadPersistentValue("tap_code"), "1");
}

TEST_F(KeyStore, ASaveIntoAFolderThatCannotBeWrittenLogsItsFailureButNotTheValue) {
  // Below a plain file nothing can be created, whoever runs the test.
  testing::WriteText(world.Root() / "plain", "x");
  // FilePath builds its result from this field at each call, so the save below and the later read
  // both use the new path.
  world->GetPaths().persistentDataPath = (world.Root() / "plain").string();
  GameDefine::SaveKey("app_agreen", "secret-value-17");
  const std::vector<std::string> errors = world.Messages(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(PersistentKeyStore::FilePath()), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("Not a directory"), std::string::npos) << errors[0];
  for (const auto& entry : world.Logs()) {
    EXPECT_EQ(entry.message.find("secret-value-17"), std::string::npos) << entry.message;
  }
  // The read fails on the same path and counts as an empty store.
  EXPECT_EQ(PersistentKeyStore::ReadPersistentValue("app_agreen"), "0");
}

}  // namespace
}  // namespace Game
