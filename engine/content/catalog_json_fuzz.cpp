// Feeds downloaded JSON to the catalog's readers, chosen by the first byte: the catalog
// (ContentCatalogData::Parse), the runtime settings (RuntimeData::Parse) and the plain JSON the
// JSON provider hands out. Each must refuse what is malformed with std::invalid_argument, never
// crash; what it accepts must write and read back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/content/catalog_data.h"
#include "engine/core/json.h"

namespace {

void RoundTripCatalog(const std::string& text) {
  auto map = engine::ContentCatalogData::Parse(text, "fuzz");
  const std::string written = engine::ContentCatalogData::Write(*map);
  if (engine::ContentCatalogData::Write(*engine::ContentCatalogData::Parse(written, "fuzz")) !=
      written) {
    std::abort();
  }
}

void RoundTripRuntimeData(const std::string& text) {
  const std::string written = engine::RuntimeData::Parse(text).Write();
  if (engine::RuntimeData::Parse(written).Write() != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    switch (data[0] % 3) {
      case 0:
        RoundTripCatalog(text);
        break;
      case 1:
        RoundTripRuntimeData(text);
        break;
      default: {
        const engine::Json json = engine::Json::parse(text, nullptr, false);
        (void)json;
        break;
      }
    }
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
