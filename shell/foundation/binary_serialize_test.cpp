#include "shell/foundation/binary_serialize.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/test_world.h"

namespace Game::Probe {

struct Score {
  std::string player;
  int points = 0;
  std::vector<float> history;
  bool operator==(const Score&) const = default;
};
ENGINE_JSON_FIELDS(Score, player, points, history)

struct Other {
  int value = 0;
};
ENGINE_JSON_FIELDS(Other, value)

}  // namespace Game::Probe

namespace {

namespace fs = std::filesystem;
using Common::Template::BinarySerialize;
using Common::Template::SerializationException;
using Game::Probe::Other;
using Game::Probe::Score;

TEST(BinarySerialize, FormatPathSplitsFolderAndNameWithForwardSlashes) {
  struct Case {
    std::string input, path, name;
  };
  for (const Case& c : std::vector<Case>{
           {R"(saves\slot1\game.bin)", "saves/slot1", "/game.bin"},
           {R"(saves\\slot1\\game.bin)", "saves/slot1", "/game.bin"},
           {"a/b/c.dat", "a/b", "/c.dat"},
           {"plain.bin", "", "plain.bin"},
       }) {
    std::string path = c.input, name;
    BinarySerialize::FormatPath(path, name);
    EXPECT_EQ(path, c.path) << c.input;
    EXPECT_EQ(name, c.name) << c.input;
  }
}

TEST(BinarySerialize, AnObjectRoundTripsThroughItsFileAndThePlainNameLandsInTheDataFolder) {
  testing::TestWorld world;
  Score score{"ada", 42, {1.5f, 2.25f}};
  BinarySerialize::Serialize("score.bin", score);
  fs::path persistent = world->GetPaths().persistentDataPath;
  EXPECT_TRUE(fs::exists(persistent / "score.bin"));
  EXPECT_EQ(BinarySerialize::Deserialize<Score>("score.bin"), score);

  BinarySerialize::Serialize(R"(saves\deep\score.bin)", score);
  EXPECT_TRUE(fs::exists(persistent / "saves/deep/score.bin"));
  EXPECT_TRUE(
      world.Logged(engine::LogType::Log,
                   "Binary Serialize file " + (persistent / "saves/deep/score.bin").string()));
}

TEST(BinarySerialize, PathsLeavingThePersistentFolderAreRefused) {
  testing::TestWorld world;
  for (const std::string& path :
       std::vector<std::string>{"../escape.bin", R"(..\..\escape.bin)", "a/../../escape.bin",
                                std::string("nul\0byte", 8)}) {
    EXPECT_THROW(BinarySerialize::Serialize(path, Other{1}), std::invalid_argument) << path;
  }
  EXPECT_FALSE(fs::exists(world.Root() / "escape.bin"));
  EXPECT_NO_THROW(BinarySerialize::Serialize("a/../inside.bin", Other{1}));
}

TEST(BinarySerialize, AMissingFileOrAnotherTypeOrDamagedBytesRaise) {
  testing::TestWorld world;
  EXPECT_THROW(BinarySerialize::Deserialize<Score>("missing.bin"), std::runtime_error);

  BinarySerialize::Serialize("other.bin", Other{5});
  EXPECT_THROW(BinarySerialize::Deserialize<Score>("other.bin"), SerializationException);

  BinarySerialize::Serialize("cut.bin", Score{"long player name", 1, {1, 2, 3, 4}});
  fs::path cut = fs::path(world->GetPaths().persistentDataPath) / "cut.bin";
  fs::resize_file(cut, fs::file_size(cut) - 3);
  EXPECT_THROW(BinarySerialize::Deserialize<Score>("cut.bin"), engine::Json::exception);

  std::ofstream(fs::path(world->GetPaths().persistentDataPath) / "junk.bin") << "not cbor at all";
  EXPECT_THROW(BinarySerialize::Deserialize<Score>("junk.bin"), std::exception);
}

}  // namespace
