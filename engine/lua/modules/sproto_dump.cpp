/*
 * Renders a compiled schema as readable text: the types with their fields first, then the
 * protocols with their request and response types. Types are referred to by index into the
 * schema's type list, and the helpers turn those indexes back into names.
 */
#include <sstream>

#include "engine/lua/modules/sproto_schema.h"

namespace engine::lua {
namespace {

std::string KindName(const SprotoSchema& schema, const SprotoField& field) {
  switch (field.kind) {
    case SprotoKind::kInteger:
      return field.scale != 0 ? "integer(scale " + std::to_string(field.scale) + ")" : "integer";
    case SprotoKind::kBoolean:
      return "boolean";
    case SprotoKind::kString:
      return field.binary ? "binary" : "string";
    case SprotoKind::kDouble:
      return "double";
    case SprotoKind::kStruct:
      break;
  }
  std::string name = schema.types[field.type].name;
  // Tested before key, which a key-value map has too: such a map prints as PhoneNumber(), an
  // indexed one as Person(id).
  if (field.value >= 0) return name + "()";
  if (field.key >= 0) name += "(" + schema.types[field.type].fields[field.key].name + ")";
  return name;
}

std::string TypeName(const SprotoSchema& schema, int type, const char* absent) {
  // A negative index means there is no type, so the caller's word for that is printed.
  return type >= 0 ? schema.types[type].name : absent;
}

}  // namespace

std::string DumpSprotoSchema(const SprotoSchema& schema) {
  std::ostringstream out;
  out << "=== " << schema.types.size() << " types ===\n";
  for (const SprotoType& type : schema.types) {
    out << type.name << "\n";
    for (const SprotoField& field : type.fields) {
      out << "\t" << field.name << " " << field.tag << " : " << (field.array ? "*" : "")
          << KindName(schema, field) << "\n";
    }
  }
  out << "=== " << schema.protocols.size() << " protocols ===\n";
  for (const SprotoProtocol& protocol : schema.protocols) {
    out << "\t" << protocol.name << " " << protocol.tag
        << " request:" << TypeName(schema, protocol.request, "none")
        << " response:" << TypeName(schema, protocol.response, protocol.confirm ? "nil" : "none")
        << "\n";
  }
  return out.str();
}

}  // namespace engine::lua
