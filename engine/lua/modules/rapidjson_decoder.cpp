#include "engine/lua/modules/rapidjson_decoder.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/lua/modules/rapidjson_markers.h"

namespace engine::lua {
namespace {

locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

// Builds the Lua value from the reader's events. Each open array or object is a table on the
// Lua stack; an object's pending key sits above it until its value arrives. The marker
// metatables wait at markers (object) and markers + 1 (array).
class LuaBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, LuaBuilder> {
 public:
  LuaBuilder(lua_State* L, int markers) : L_(L), markers_(markers) {}

  // Why the builder stopped the reader, if it did.
  const std::string& Failure() const { return failure_; }

  bool Null() {
    lua_pushcfunction(L_, JsonNull);
    return Place();
  }
  bool Bool(bool value) {
    lua_pushboolean(L_, value);
    return Place();
  }
  // Numbers arrive as their checked text: the reader's own conversion turns some tiny numbers
  // into NaN and some huge ones into infinity.
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    const char* end = text + length;
    lua_Integer integer = 0;
    const auto [stop, status] = std::from_chars(text, end, integer);
    if (status == std::errc() && stop == end) {
      lua_pushinteger(L_, integer);
      return Place();
    }
    // The text is NUL-terminated. The C locale keeps '.' the decimal point whatever locale
    // the game sets; strtod rounds correctly and underflows to zero.
    const double value = strtod_l(text, nullptr, CLocale());
    if (std::isinf(value)) {
      failure_ = rapidjson::GetParseError_En(rapidjson::kParseErrorNumberTooBig);
      return false;
    }
    lua_pushnumber(L_, value);
    return Place();
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    lua_pushlstring(L_, text, length);
    return Place();
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    lua_pushlstring(L_, text, length);
    return true;
  }
  bool StartObject() { return Open(false); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool StartArray() { return Open(true); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

 private:
  struct Container {
    bool isArray;
    lua_Integer length;
  };

  bool Open(bool isArray) {
    if (open_.size() >= static_cast<std::size_t>(kMaxJsonDepth)) {
      failure_ = TooDeepMessage(kMaxJsonDepth);
      return false;
    }
    // Room for this table, a key and a value.
    luaL_checkstack(L_, 3, "JSON nesting");
    lua_newtable(L_);
    lua_pushvalue(L_, isArray ? markers_ + 1 : markers_);
    lua_setmetatable(L_, -2);
    open_.push_back({isArray, 0});
    return true;
  }

  bool Close() {
    open_.pop_back();
    return Place();
  }

  // Stores the value on top into the innermost open container; the root value stays put.
  bool Place() {
    if (open_.empty()) return true;
    Container& container = open_.back();
    if (container.isArray) {
      lua_rawseti(L_, -2, ++container.length);
    } else {
      lua_rawset(L_, -3);
    }
    return true;
  }

  lua_State* L_;
  int markers_;
  std::vector<Container> open_;
  std::string failure_;
};

std::string Describe(std::size_t offset, const char* message) {
  return "offset " + std::to_string(offset) + ": " + message;
}

// Code units of UTF-16 or UTF-32 read straight from bytes in one byte order. RapidJSON's own
// encoded streams read a character ahead, which would put Tell() past the character the reader
// stopped at and let a final NUL unit pass for the end of input. A last partial unit reads as 0.
template <std::size_t kUnit, bool kBigEndian>
class UnitStream {
 public:
  using Ch = unsigned;
  explicit UnitStream(std::string_view bytes) : bytes_(bytes) {}
  Ch Peek() const {
    if (bytes_.size() - position_ < kUnit) return 0;
    Ch unit = 0;
    for (std::size_t i = 0; i < kUnit; ++i) {
      const auto byte =
          static_cast<unsigned char>(bytes_[position_ + (kBigEndian ? i : kUnit - 1 - i)]);
      unit = (unit << 8) | byte;
    }
    return unit;
  }
  Ch Take() {
    const Ch unit = Peek();
    if (bytes_.size() - position_ >= kUnit) position_ += kUnit;
    return unit;
  }
  std::size_t Tell() const { return position_; }
  // The reader's in-place parsing, which is never asked for, names these.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  std::size_t PutEnd(Ch*) { return 0; }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

// Parses text (which follows `skipped` bytes of byte-order mark) read through Stream.
template <typename SourceEncoding, typename Stream>
Status Parse(lua_State* L, std::string_view text, std::size_t skipped) {
  const int base = lua_gettop(L);
  PushMarkerMetatable(L, JsonMark::kObject);
  PushMarkerMetatable(L, JsonMark::kArray);
  LuaBuilder builder(L, base + 1);
  Stream stream(text);
  rapidjson::GenericReader<SourceEncoding, rapidjson::UTF8<>> reader;
  // The iterative parser keeps its own stack, so hostile nesting cannot overflow ours.
  constexpr unsigned kFlags =
      rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
  const rapidjson::ParseResult result = reader.template Parse<kFlags>(stream, builder);
  // The reader takes a NUL character for the end of input; anything after one is an error too.
  if (result && stream.Tell() == text.size()) {
    lua_replace(L, base + 1);
    lua_settop(L, base + 1);
    return {};
  }
  lua_settop(L, base);
  if (!builder.Failure().empty()) {
    return Failure(Describe(skipped + result.Offset(), builder.Failure().c_str()));
  }
  if (result) {
    return Failure(
        Describe(skipped + stream.Tell(),
                 rapidjson::GetParseError_En(rapidjson::kParseErrorDocumentRootNotSingular)));
  }
  return Failure(Describe(skipped + result.Offset(), rapidjson::GetParseError_En(result.Code())));
}

struct Utf8Stream : rapidjson::MemoryStream {
  explicit Utf8Stream(std::string_view text) : MemoryStream(text.data(), text.size()) {}
};

// RapidJSON's detection, by byte-order mark or by the zero bytes among the first four.
Status ParseDetected(lua_State* L, std::string_view text) {
  rapidjson::MemoryStream bytes(text.data(), text.size());
  const rapidjson::AutoUTFInputStream<unsigned, rapidjson::MemoryStream> detected(bytes);
  const rapidjson::UTFType type = detected.GetType();
  constexpr std::size_t kMarkSizes[] = {3, 2, 2, 4, 4};  // by UTFType
  const std::size_t skipped = detected.HasBOM() ? kMarkSizes[type] : 0;
  text.remove_prefix(skipped);
  switch (type) {
    case rapidjson::kUTF16LE:
      return Parse<rapidjson::UTF16<unsigned>, UnitStream<2, false>>(L, text, skipped);
    case rapidjson::kUTF16BE:
      return Parse<rapidjson::UTF16<unsigned>, UnitStream<2, true>>(L, text, skipped);
    case rapidjson::kUTF32LE:
      return Parse<rapidjson::UTF32<unsigned>, UnitStream<4, false>>(L, text, skipped);
    case rapidjson::kUTF32BE:
      return Parse<rapidjson::UTF32<unsigned>, UnitStream<4, true>>(L, text, skipped);
    case rapidjson::kUTF8:
      break;
  }
  return Parse<rapidjson::UTF8<>, Utf8Stream>(L, text, skipped);
}

}  // namespace

Status DecodeJson(lua_State* L, std::string_view text, JsonEncoding encoding) {
  if (encoding == JsonEncoding::kDetect) return ParseDetected(L, text);
  return Parse<rapidjson::UTF8<>, Utf8Stream>(L, text, 0);
}

}  // namespace engine::lua
