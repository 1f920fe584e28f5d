// Feeds arbitrary file contents to BinarySerialize::Deserialize: it must either return an
// object or throw, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "shell/foundation/binary_serialize.h"
#include "testing/test_world.h"

namespace Game::Fuzz {

struct Record {
  std::string name;
  std::vector<int> values;
  double weight = 0;
};
ENGINE_JSON_FIELDS(Record, name, values, weight)

}  // namespace Game::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The World's folders go with it at exit; the reader's refusals, written to standard output,
  // would otherwise fill it with one line an input.
  static testing::TestWorld world;
  static const std::filesystem::path file = [] {
    std::cout.rdbuf(nullptr);
    return std::filesystem::path(world->GetPaths().persistentDataPath) / "input.bin";
  }();
  world.ClearLogs();
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
    Common::Template::BinarySerialize::Deserialize<Game::Fuzz::Record>("input.bin");
  } catch (const std::exception&) {
  }
  return 0;
}
