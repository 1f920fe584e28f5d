#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A loaded sproto schema. The binary form is itself a sproto message of this meta-schema:
//   .group { type 0 : *type  protocol 1 : *protocol }
//   .type { name 0 : string  fields 1 : *field }
//   .field { name 0 : string  buildin 1 : integer  type 2 : integer  tag 3 : integer
//            array 4 : boolean  key 5 : integer  map 6 : boolean }
//   .protocol { name 0 : string  tag 1 : integer  request 2 : integer  response 3 : integer
//               confirm 4 : boolean }
// A field without buildin is a struct whose type is an index into the group's types; for an
// integer, type is the fixed-point scale (100 for two decimals); for a string, type 1 marks
// binary. key is the tag of the element field that indexes a map; with map set (the schema
// text's `*T()`) the element type has two fields, the key and the value, and the map holds
// key -> value rather than key -> element. request and response are
// type indexes; confirm marks "response nil", a reply without a message.
namespace engine::lua {

enum class SprotoKind { kInteger, kBoolean, kString, kDouble, kStruct };

struct SprotoField {
  std::string name;
  std::int64_t tag = 0;
  SprotoKind kind = SprotoKind::kInteger;
  bool array = false;
  bool binary = false;
  std::int64_t scale = 0;  // non-zero for a fixed-point integer
  int type = -1;           // the struct's type index
  int key = -1;            // for a map: index of the key among the element type's fields
  int value = -1;          // for a key-value map: index of the value field, else -1
};

struct SprotoType {
  std::string name;
  std::vector<SprotoField> fields;  // ascending tags
  const SprotoField* FindField(std::int64_t tag) const;
};

struct SprotoProtocol {
  std::string name;
  std::int64_t tag = 0;
  int request = -1;
  int response = -1;
  bool confirm = false;
};

struct SprotoSchema {
  std::vector<SprotoType> types;
  std::vector<SprotoProtocol> protocols;
  std::unordered_map<std::string, int> type_by_name;
  std::unordered_map<std::string, int> protocol_by_name;
  std::unordered_map<std::int64_t, int> protocol_by_tag;
};

// Reads and checks a binary schema; throws SprotoError when it is malformed or inconsistent.
std::shared_ptr<const SprotoSchema> LoadSprotoSchema(std::string_view bytes);
// A readable listing of the types and protocols.
std::string DumpSprotoSchema(const SprotoSchema& schema);

}  // namespace engine::lua
