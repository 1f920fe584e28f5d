#include "engine/lua/modules/sproto_schema.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_set>

#include "engine/lua/modules/sproto_wire.h"

namespace engine::lua {
namespace {

constexpr std::int64_t kMaxTag = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void Invalid(const std::string& what) {
  throw SprotoError("sproto: invalid schema: " + what);
}

std::string String(const WireField& field) {
  if (field.inlined) Invalid("a name must be a string");
  return std::string(field.data);
}

std::int64_t Integer(const WireField& field) {
  return field.inlined ? field.value : ReadInteger(field.data);
}

bool Boolean(const WireField& field) {
  if (!field.inlined) Invalid("a flag must be a boolean");
  return field.value != 0;
}

template <typename Visit>
void ForEachElement(const WireField& field, Visit visit) {
  if (field.inlined) Invalid("a list must be an array");
  ByteReader elements(field.data);
  while (elements.Remaining() > 0) visit(elements.Sized());
}

int TypeIndex(std::int64_t index, std::size_t types) {
  if (index < 0 || static_cast<std::uint64_t>(index) >= types) Invalid("type index out of range");
  return static_cast<int>(index);
}

// A field as the meta-schema spells it, before its kind is worked out.
struct RawField {
  std::string name;
  std::optional<std::int64_t> buildin, type, tag, key;
  bool array = false;
  bool map = false;
};

RawField ReadRawField(std::string_view bytes) {
  RawField raw;
  StructReader reader(bytes);
  for (WireField field; reader.Next(field);) {
    switch (field.tag) {
      case 0:
        raw.name = String(field);
        break;
      case 1:
        raw.buildin = Integer(field);
        break;
      case 2:
        raw.type = Integer(field);
        break;
      case 3:
        raw.tag = Integer(field);
        break;
      case 4:
        raw.array = Boolean(field);
        break;
      case 5:
        raw.key = Integer(field);
        break;
      case 6:
        raw.map = Boolean(field);
        break;
      default:
        break;  // a newer meta-schema's field
    }
  }
  return raw;
}

void SetKind(const RawField& raw, std::size_t types, SprotoField& field) {
  if (!raw.buildin) {
    field.kind = SprotoKind::kStruct;
    field.type = TypeIndex(raw.type.value_or(-1), types);
    return;
  }
  switch (*raw.buildin) {
    case 0:
      field.kind = SprotoKind::kInteger;
      field.scale = raw.type.value_or(0);
      if (field.scale < 0) Invalid("negative fixed-point scale");
      break;
    case 1:
      field.kind = SprotoKind::kBoolean;
      break;
    case 2:
      field.kind = SprotoKind::kString;
      field.binary = raw.type == 1;
      break;
    case 3:
      field.kind = SprotoKind::kDouble;
      break;
    default:
      Invalid("unknown built-in type");
  }
}

// A map's key names a field of the element type, which may not be read yet.
struct PendingKey {
  std::size_t type, field;
  std::int64_t tag;
  bool map;
};

// How a field's array is keyed, as the field states it.
struct MapKey {
  std::optional<std::int64_t> tag;
  bool map = false;
};

SprotoField ReadField(std::string_view bytes, std::size_t types, MapKey& key) {
  const RawField raw = ReadRawField(bytes);
  if (raw.name.empty()) Invalid("a field has no name");
  if (!raw.tag || *raw.tag < 0 || *raw.tag > kMaxTag) Invalid("bad tag of field " + raw.name);
  SprotoField field;
  field.name = raw.name;
  field.tag = *raw.tag;
  field.array = raw.array;
  SetKind(raw, types, field);
  if (raw.key && (!field.array || field.kind != SprotoKind::kStruct)) {
    Invalid("key on field " + raw.name + " that is not an array of structs");
  }
  if (raw.map && !raw.key) Invalid("map field " + raw.name + " without a key");
  key = {raw.key, raw.map};
  return field;
}

void CheckUniqueFields(const SprotoType& type) {
  std::unordered_set<std::string> names;
  for (std::size_t i = 0; i < type.fields.size(); ++i) {
    if (!names.insert(type.fields[i].name).second) {
      Invalid("duplicate field " + type.fields[i].name);
    }
    if (i > 0 && type.fields[i - 1].tag == type.fields[i].tag) {
      Invalid("duplicate tag in type " + type.name);
    }
  }
}

SprotoType ReadType(std::string_view bytes, std::size_t index, std::size_t types,
                    std::vector<PendingKey>& keys) {
  SprotoType type;
  std::vector<std::pair<SprotoField, MapKey>> fields;
  StructReader reader(bytes);
  for (WireField field; reader.Next(field);) {
    if (field.tag == 0) type.name = String(field);
    if (field.tag != 1) continue;
    ForEachElement(field, [&](std::string_view element) {
      MapKey key;
      SprotoField parsed = ReadField(element, types, key);
      fields.emplace_back(std::move(parsed), key);
    });
  }
  if (type.name.empty()) Invalid("a type has no name");
  std::stable_sort(fields.begin(), fields.end(),
                   [](const auto& a, const auto& b) { return a.first.tag < b.first.tag; });
  for (auto& [field, key] : fields) {
    if (key.tag) keys.push_back({index, type.fields.size(), *key.tag, key.map});
    type.fields.push_back(std::move(field));
  }
  CheckUniqueFields(type);
  return type;
}

void ResolveKey(SprotoSchema& schema, const PendingKey& pending) {
  SprotoField& field = schema.types[pending.type].fields[pending.field];
  const SprotoType& element = schema.types[field.type];
  const SprotoField* key = element.FindField(pending.tag);
  if (key == nullptr || key->array || key->kind == SprotoKind::kStruct) {
    Invalid("map key of field " + field.name + " is not a plain field of " + element.name);
  }
  field.key = static_cast<int>(key - element.fields.data());
  if (!pending.map) return;
  if (element.fields.size() != 2) {
    Invalid("key-value map of field " + field.name + " needs a type of two fields");
  }
  field.value = 1 - field.key;
}

SprotoProtocol ReadProtocol(std::string_view bytes, std::size_t types) {
  SprotoProtocol protocol;
  std::optional<std::int64_t> tag;
  StructReader reader(bytes);
  for (WireField field; reader.Next(field);) {
    switch (field.tag) {
      case 0:
        protocol.name = String(field);
        break;
      case 1:
        tag = Integer(field);
        break;
      case 2:
        protocol.request = TypeIndex(Integer(field), types);
        break;
      case 3:
        protocol.response = TypeIndex(Integer(field), types);
        break;
      case 4:
        protocol.confirm = Boolean(field);
        break;
      default:
        break;
    }
  }
  if (protocol.name.empty()) Invalid("a protocol has no name");
  if (!tag || *tag < 0) Invalid("bad tag of protocol " + protocol.name);
  protocol.tag = *tag;
  return protocol;
}

std::vector<std::string_view> Elements(const WireField& field) {
  std::vector<std::string_view> elements;
  ForEachElement(field, [&](std::string_view element) { elements.push_back(element); });
  return elements;
}

void Index(SprotoSchema& schema) {
  for (std::size_t i = 0; i < schema.types.size(); ++i) {
    if (!schema.type_by_name.emplace(schema.types[i].name, static_cast<int>(i)).second) {
      Invalid("duplicate type " + schema.types[i].name);
    }
  }
  for (std::size_t i = 0; i < schema.protocols.size(); ++i) {
    const SprotoProtocol& protocol = schema.protocols[i];
    if (!schema.protocol_by_name.emplace(protocol.name, static_cast<int>(i)).second ||
        !schema.protocol_by_tag.emplace(protocol.tag, static_cast<int>(i)).second) {
      Invalid("duplicate protocol " + protocol.name);
    }
  }
}

}  // namespace

const SprotoField* SprotoType::FindField(std::int64_t tag) const {
  auto it =
      std::lower_bound(fields.begin(), fields.end(), tag,
                       [](const SprotoField& field, std::int64_t t) { return field.tag < t; });
  return it != fields.end() && it->tag == tag ? &*it : nullptr;
}

std::shared_ptr<const SprotoSchema> LoadSprotoSchema(std::string_view bytes) {
  auto schema = std::make_shared<SprotoSchema>();
  // Types are counted before any is read, since fields refer to types by index.
  std::vector<std::string_view> types, protocols;
  StructReader reader(bytes);
  for (WireField field; reader.Next(field);) {
    if (field.tag == 0) types = Elements(field);
    if (field.tag == 1) protocols = Elements(field);
  }
  std::vector<PendingKey> keys;
  for (std::size_t i = 0; i < types.size(); ++i) {
    schema->types.push_back(ReadType(types[i], i, types.size(), keys));
  }
  for (const PendingKey& key : keys) ResolveKey(*schema, key);
  for (std::string_view protocol : protocols) {
    schema->protocols.push_back(ReadProtocol(protocol, types.size()));
  }
  Index(*schema);
  return schema;
}

}  // namespace engine::lua
