// Feeds arbitrary file contents to BinarySerialize::Deserialize: it must either return an
// object or throw, never crash or read out of bounds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/core/world.h"
#include "shell/foundation/binary_serialize.h"

namespace Game::Fuzz {

struct Record {
  std::string name;
  std::vector<int> values;
  double weight = 0;
};
ENGINE_JSON_FIELDS(Record, name, values, weight)

}  // namespace Game::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static engine::World world;
  static const std::filesystem::path folder = [] {
    auto path =
        std::filesystem::temp_directory_path() / ("tarnwick-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    world.GetPaths().persistentDataPath = path.string();
    world.GetLog().SetEnabled(false);
    return path;
  }();
  std::ofstream(folder / "input.bin", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
    Common::Template::BinarySerialize::Deserialize<Game::Fuzz::Record>("input.bin");
  } catch (const std::exception&) {
  }
  return 0;
}
