#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {

// The engine's JSON serializer. Objects keep their members in declaration order. A type takes
// part by providing to_json/from_json for nlohmann's ADL lookup, most simply with
// ENGINE_JSON_FIELDS below.
using Json = nlohmann::ordered_json;

// Declares, beside a struct in its namespace, the JSON form of the listed fields. A read keeps
// the default value of a field the text lacks.
#define ENGINE_JSON_FIELDS(Type, ...)                                                       \
  template <class BasicJsonType>                                                            \
  void to_json(BasicJsonType& nlohmann_json_j, const Type& nlohmann_json_t) {               \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                \
  }                                                                                         \
  template <class BasicJsonType>                                                            \
  void from_json(const BasicJsonType& nlohmann_json_j, Type& nlohmann_json_t) {             \
    const Type nlohmann_json_default_obj{};                                                 \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM_WITH_DEFAULT, __VA_ARGS__)) \
  }

template <class T>
std::string ToJson(const T& value, bool prettyPrint = false) {
  Json json = value;
  return prettyPrint ? json.dump(4) : json.dump();
}

// Whether the text is valid UTF-8, which every JSON text written by the engine must be.
inline bool IsUtf8(const std::string& text) {
  try {
    (void)Json(text).dump();
    return true;
  } catch (const Json::type_error&) {
    return false;
  }
}

// Throws nlohmann::json::exception on malformed text or a shape T cannot take.
template <class T>
T FromJson(std::string_view text) {
  return Json::parse(text).template get<T>();
}

}  // namespace engine
