#include "engine/content/crc.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/test_world.h"

namespace engine {
namespace {

TEST(Crc32, MatchesTheStandardCheckValue) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(std::vector<std::uint8_t>(check.begin(), check.end())), 0xCBF43926u);
  EXPECT_EQ(Crc32({}), 0u);
}

TEST(FileCrc32, EqualsTheCrcOfTheContentsAcrossReadChunks) {
  testing::TestWorld world;
  std::vector<std::uint8_t> bytes(200 * 1024 + 7);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  const auto path = (world.Root() / "data.bin").string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));

  EXPECT_EQ(FileCrc32(path), Crc32(bytes));
  EXPECT_EQ(FileCrc32((world.Root() / "missing.bin").string()), std::nullopt);
  EXPECT_EQ(FileCrc32(world.Root().string()), std::nullopt);
}

}  // namespace
}  // namespace engine
