#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Test support, not shipped: writes binary sproto schemas, from the text syntax or piece by
// piece for schemas the text cannot express.
namespace engine::lua {

struct MetaField {
  std::string name{};
  std::optional<std::int64_t> buildin{}, type{};
  std::int64_t tag = 0;
  bool array = false;
  std::optional<std::int64_t> key{};
  bool map = false;
};

struct MetaProtocol {
  std::string name{};
  std::int64_t tag = 0;
  std::optional<std::int64_t> request{}, response{};
  bool confirm = false;
};

std::string MetaType(const std::string& name, const std::vector<MetaField>& fields);
std::string MetaGroup(const std::vector<std::string>& types,
                      const std::vector<MetaProtocol>& protocols);

// Compiles schema text: `.Name { field tag : [*]type[(n)|(key)|()] ... }` with nested types, and
// `name tag { request T|{...}  response T|{...}|nil }`. Throws std::runtime_error on bad text.
std::string CompileSprotoText(std::string_view text);

// Lua globals for tests: hex(bytes) and unhex(text) between bytes and "0A 1B" text,
// same(a, b) for deep equality with number subtypes, fails(fragment, f, ...) asserting that
// f raises an error containing fragment.
extern const char kSprotoTestHelpers[];

}  // namespace engine::lua
