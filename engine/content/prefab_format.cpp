/*
 * Converts scene-object trees to JSON and back. Writing walks the tree twice, first to number the
 * live objects and components, then to write them with references turned into those numbers.
 * Reading uses one TreeReader per tree, which builds the structure, collects ids and queues
 * component fields, then fills the queued fields once every id is known. Live loads and scenes go
 * one step further: the finished template is instantiated and then destroyed.
 */
#include "engine/content/prefab_format.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/component_factory.h"
#include "engine/core/overloaded.h"
#include "engine/core/world.h"

namespace engine {

namespace {

// Deeper content is refused: every walk over a tree is recursive.
constexpr int kMaxDepth = 256;

// ---- Writing ----

using IdMap = std::unordered_map<const Object*, std::int64_t>;

// Both AssignIds and WriteObject take their children from here, so the objects written are exactly
// the objects numbered.
std::vector<const SceneObject*> LiveChildren(const SceneObject& object) {
  std::vector<const SceneObject*> children;
  const Transform& transform = object.GetTransform();
  for (int i = 0; i < transform.ChildCount(); ++i) {
    const SceneObject& child = transform.GetChild(i).GetSceneObject();
    if (!child.IsDestroyed()) children.push_back(&child);
  }
  return children;
}

// Numbered before writing, so a reference may point at an object written later.
void AssignIds(const SceneObject& object, IdMap& ids) {
  // The size is taken before the insert, so numbering starts at 1. A root with two components gets
  // 1, they get 2 and 3, and its first child gets 4.
  ids.emplace(&object, static_cast<std::int64_t>(ids.size()) + 1);
  for (const auto& component : object.Components()) {
    if (!component->IsDestroyed()) {
      ids.emplace(component.get(), static_cast<std::int64_t>(ids.size()) + 1);
    }
  }
  for (const SceneObject* child : LiveChildren(object)) AssignIds(*child, ids);
}

Json Numbers(std::initializer_list<float> values) { return Json(std::vector<float>(values)); }

// Each field kind arrives as a pointer to the member, except references. The generic lambda at the
// end would match the vector kinds too, but a non-template overload wins when both fit equally, so
// those become arrays.
Json WriteValue(const FieldValue& field, const IdMap& ids) {
  const auto write = Overloaded{
      [](const Vector2* v) -> Json {
        return Numbers({v->x, v->y});
      },
      [](const Vector3* v) -> Json {
        return Numbers({v->x, v->y, v->z});
      },
      [](const Vector4* v) -> Json {
        return Numbers({v->x, v->y, v->z, v->w});
      },
      [](const Quaternion* q) -> Json {
        return Numbers({q->x, q->y, q->z, q->w});
      },
      [](const Color* c) -> Json {
        return Numbers({c->r, c->g, c->b, c->a});
      },
      [](const Rect* r) -> Json {
        return Numbers({r->x, r->y, r->width, r->height});
      },
      [&](const ObjectRefField& ref) -> Json {
        auto found = ids.find(ref.get());
        // A null reference ends here as well as one to a destroyed object or one outside the tree:
        // none of them was numbered.
        if (found == ids.end()) return nullptr;
        Json json = Json::object();
        json["ref"] = found->second;
        return json;
      },
      // Scalars, texts and text lists.
      [](const auto* value) -> Json { return Json(*value); },
  };
  return std::visit(write, field);
}

// Takes a non-const component because Fields collects pointers to its members, the same list
// ApplyFields writes through.
Json WriteComponent(Component& component, const IdMap& ids) {
  FieldList fields;
  component.Fields(fields);
  Json values = Json::object();
  for (const auto& entry : fields.entries) values[entry.name] = WriteValue(entry.value, ids);
  Json json = Json::object();
  json["type"] = std::string(component.TypeName());
  // Throws if AssignIds skipped this component, so the IsDestroyed tests in AssignIds and
  // WriteObject must stay the same.
  json["id"] = ids.at(&component);
  json["fields"] = std::move(values);
  return json;
}

Json WriteObject(const SceneObject& object, const IdMap& ids) {
  Json json = Json::object();
  json["name"] = object.Name();
  json["tag"] = object.Tag();
  json["layer"] = object.Layer();
  json["active"] = object.ActiveSelf();
  json["id"] = ids.at(&object);
  Json components = Json::array();
  // The order is kept as the object holds it, which matters because the reader accepts a transform
  // only at index 0.
  for (const auto& component : object.Components()) {
    if (!component->IsDestroyed()) components.push_back(WriteComponent(*component, ids));
  }
  json["components"] = std::move(components);
  Json children = Json::array();
  for (const SceneObject* child : LiveChildren(object)) {
    children.push_back(WriteObject(*child, ids));
  }
  json["children"] = std::move(children);
  return json;
}

// ---- Reading values ----

using IdTable = std::unordered_map<std::int64_t, Object*>;

// Unsigned values are tested first because is_number_integer is true for them too.
// 9223372036854775808, one above the signed maximum, is refused here instead of wrapping to a
// negative number. A float such as 3.0 is no integer and gives nothing.
std::optional<std::int64_t> Integer(const Json& json) {
  if (json.is_number_unsigned()) {
    const auto value = json.get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return {};
    return static_cast<std::int64_t>(value);
  }
  if (json.is_number_integer()) return json.get<std::int64_t>();
  return {};
}

// Whole numbers are accepted, so 3 reads as 3.0, while 1e39 is refused as too large. The range
// test is negated so that NaN, which fails every comparison, is refused too.
std::optional<float> Float(const Json& json) {
  if (!json.is_number()) return {};
  const double value = json.get<double>();
  // Also refuses infinities, which a float field could not have written.
  if (!(std::abs(value) <= std::numeric_limits<float>::max())) return {};
  return static_cast<float>(value);
}

// Like the other value readers, returns an empty string for success and the fault otherwise.
template <size_t N>
std::string ReadNumbers(const Json& json, const std::array<float*, N>& out) {
  const std::string expected = "expected an array of " + std::to_string(N) + " numbers";
  if (!json.is_array() || json.size() != N) return expected;
  // Gathered here first so a bad element leaves the target whole: [1, 2, "x"] changes nothing in a
  // Vector3.
  std::array<float, N> values;
  for (size_t i = 0; i < N; ++i) {
    auto value = Float(json[i]);
    if (!value) return expected;
    values[i] = *value;
  }
  for (size_t i = 0; i < N; ++i) *out[i] = values[i];
  return {};
}

std::string ReadTexts(const Json& json, std::vector<std::string>& out) {
  if (!json.is_array()) return "expected an array of texts";
  // Every item is checked before the conversion, which would throw on anything but a string.
  for (const auto& item : json) {
    if (!item.is_string()) return "expected an array of texts";
  }
  out = json.get<std::vector<std::string>>();
  return {};
}

std::string ReadRef(const Json& json, const ObjectRefField& ref, const IdTable& ids) {
  if (json.is_null()) {
    ref.set(nullptr);
    return {};
  }
  std::optional<std::int64_t> id;
  if (json.is_object()) {
    if (auto found = json.find("ref"); found != json.end()) id = Integer(*found);
  }
  if (!id) return "expected {\"ref\": id} or null";
  auto target = ids.find(*id);
  if (target == ids.end()) return "refers to the missing id " + std::to_string(*id);
  ref.set(target->second);
  // Reading the field back is the type check: a field that cannot hold the target does not return
  // it after set.
  if (ref.get() != target->second) {
    return "id " + std::to_string(*id) + " is not of the type the field holds";
  }
  return {};
}

template <class T>
std::string ReadInteger(const Json& json, T& out, const char* expected) {
  auto value = Integer(json);
  // Compared as 64-bit values before the cast, so 2147483648 is refused for an int rather than
  // wrapped. For a 64-bit field Integer has already done the range check.
  if (!value || *value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max()) {
    return expected;
  }
  out = static_cast<T>(*value);
  return {};
}

// Stores `json` into the field when it has the field's kind; returns what is wrong otherwise.
std::string ReadValue(const Json& json, const FieldValue& field, const IdTable& ids) {
  const auto read = Overloaded{
      [&](bool* out) -> std::string {
        // Kinds are not converted into each other: 1 is no boolean here, and 1.0 is no integer
        // below.
        if (!json.is_boolean()) return "expected true or false";
        *out = json.get<bool>();
        return {};
      },
      [&](int* out) { return ReadInteger(json, *out, "expected a 32-bit integer"); },
      [&](std::int64_t* out) { return ReadInteger(json, *out, "expected a 64-bit integer"); },
      [&](float* out) -> std::string {
        auto value = Float(json);
        if (!value) return "expected a number in float range";
        *out = *value;
        return {};
      },
      [&](double* out) -> std::string {
        if (!json.is_number()) return "expected a number";
        *out = json.get<double>();
        return {};
      },
      [&](std::string* out) -> std::string {
        if (!json.is_string()) return "expected a text";
        *out = json.get<std::string>();
        return {};
      },
      [&](Vector2* v) {
        return ReadNumbers<2>(json, {&v->x, &v->y});
      },
      [&](Vector3* v) {
        return ReadNumbers<3>(json, {&v->x, &v->y, &v->z});
      },
      [&](Vector4* v) {
        return ReadNumbers<4>(json, {&v->x, &v->y, &v->z, &v->w});
      },
      [&](Quaternion* q) {
        return ReadNumbers<4>(json, {&q->x, &q->y, &q->z, &q->w});
      },
      [&](Color* c) {
        return ReadNumbers<4>(json, {&c->r, &c->g, &c->b, &c->a});
      },
      [&](Rect* r) {
        return ReadNumbers<4>(json, {&r->x, &r->y, &r->width, &r->height});
      },
      [&](std::vector<std::string>* out) { return ReadTexts(json, *out); },
      [&](const ObjectRefField& ref) { return ReadRef(json, ref, ids); },
  };
  return std::visit(read, field);
}

// ---- Reading trees ----

// Builds a template tree in two passes: structure and ids, then fields, so a reference can
// point at any object of the tree. A failed read destroys what it built.
class TreeReader {
 public:
  Ref<SceneObject> Read(const Json& json);
  const std::string& Error() const { return error_; }

 private:
  struct PendingFields {
    Component* component;
    // Points into the document passed to Read, which must therefore stay unchanged until the
    // second pass is over.
    const Json* fields;
    std::string where;
  };

  bool ReadObject(const Json& json, Transform* parent, const std::string& parentPath,
                  const std::string& where, int depth);
  bool ReadHeader(const Json& json, SceneObject& object, const std::string& path);
  bool ReadComponents(const Json& json, SceneObject& object, const std::string& path);
  bool ReadComponent(const Json& json, SceneObject& object, size_t index, const std::string& path);
  Component* ComponentFor(SceneObject& object, const std::string& type, size_t index,
                          const std::string& where);
  bool ReadChildren(const Json& json, SceneObject& object, const std::string& path, int depth);
  bool ReadMember(const Json& json, const char* key, FieldValue value, const std::string& where);
  bool ReadId(const Json& json, Object& object, const std::string& where);
  bool ApplyFields(const PendingFields& pending);
  bool Fail(const std::string& where, const std::string& what);

  // Set as soon as the root object exists, so a failure anywhere below it can be undone by
  // destroying this one object.
  Ref<SceneObject> root_;
  // Objects and components share this table, so an id must be unique across both. Nothing clears
  // it between reads: each tree needs its own reader.
  IdTable ids_;
  std::vector<PendingFields> pending_;
  std::string error_;
};

Ref<SceneObject> TreeReader::Read(const Json& json) {
  bool built = false;
  try {
    // The first pass must finish before any field is applied, because only then does ids_ hold
    // every target. An exception in either pass becomes an error, so the cleanup below still runs.
    built = ReadObject(json, nullptr, "", "the tree", 0);
    for (size_t i = 0; built && i < pending_.size(); ++i) built = ApplyFields(pending_[i]);
  } catch (const std::exception& caught) {
    built = Fail("the tree", caught.what());
  }
  if (built) return root_;
  // The root is null when the read failed before creating anything, for example when the tree is a
  // number.
  if (SceneObject* root = root_.Get()) root->GetWorld().DestroyImmediate(*root);
  return {};
}

// `where` names the object in errors until its own name is known.
bool TreeReader::ReadObject(const Json& json, Transform* parent, const std::string& parentPath,
                            const std::string& where, int depth) {
  if (!json.is_object()) return Fail(where, "expected an object");
  // The root has depth 0 and 256 still passes, so 257 levels are allowed. Testing before the
  // object is created also bounds this recursion.
  if (depth > kMaxDepth) return Fail(where, "nested too deeply");
  std::string name = SceneObject::kDefaultName;
  if (!ReadMember(json, "name", &name, where)) return false;
  const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
  Ref<SceneObject> object = SceneObject::CreateTemplate(name);
  // Attached before anything more is read, so if a later step fails, destroying the root takes
  // this object along.
  if (parent) {
    object->GetTransform().SetParent(parent, false);
  } else {
    root_ = object;
  }
  // Components come before children because the first one may replace the transform, and the
  // children must be parented to the one that stays.
  return ReadHeader(json, *object, path) && ReadComponents(json, *object, path) &&
         ReadChildren(json, *object, path, depth);
}

bool TreeReader::ReadHeader(const Json& json, SceneObject& object, const std::string& path) {
  // The locals start from the object's current values, so a missing key sets back what was there.
  // The object is changed only after all the members have been accepted.
  std::string tag = object.Tag();
  int layer = object.Layer();
  bool active = object.ActiveSelf();
  if (!ReadMember(json, "tag", &tag, path) || !ReadMember(json, "layer", &layer, path) ||
      !ReadMember(json, "active", &active, path) || !ReadId(json, object, path)) {
    return false;
  }
  object.SetTag(std::move(tag));
  object.SetLayer(layer);
  object.SetActive(active);
  return true;
}

bool TreeReader::ReadComponents(const Json& json, SceneObject& object, const std::string& path) {
  auto found = json.find("components");
  if (found == json.end()) return true;
  if (!found->is_array()) return Fail(path, "components: expected an array");
  for (size_t i = 0; i < found->size(); ++i) {
    if (!ReadComponent((*found)[i], object, i, path)) return false;
  }
  return true;
}

bool TreeReader::ReadComponent(const Json& json, SceneObject& object, size_t index,
                               const std::string& path) {
  // Grows as more is known: "Unit, component 1" first, then "Unit, component 1 'Link'" once the
  // type has been read.
  std::string where = path + ", component " + std::to_string(index);
  if (!json.is_object()) return Fail(where, "expected an object");
  auto type = json.find("type");
  if (type == json.end() || !type->is_string()) return Fail(where, "type: expected a text");
  const auto& typeName = type->get_ref<const std::string&>();
  where += " '" + typeName + "'";
  Component* component = ComponentFor(object, typeName, index, where);
  if (!component || !ReadId(json, *component, where)) return false;
  auto fields = json.find("fields");
  // A component without fields is valid and keeps its defaults, so nothing is queued.
  if (fields == json.end()) return true;
  if (!fields->is_object()) return Fail(where, "fields: expected an object");
  pending_.push_back({component, &*fields, where});
  return true;
}

// The transform entry describes the object's own transform, which is never added.
Component* TreeReader::ComponentFor(SceneObject& object, const std::string& type, size_t index,
                                    const std::string& where) {
  if (type == Transform::kTypeName) {
    if (index == 0) return &object.GetTransform();
    Fail(where, "the transform must be the first component");
    return nullptr;
  }
  // Checked first so that content faults are reported here rather than logged by the object.
  auto& factory = object.GetWorld().Service<ComponentFactory>();
  if (!factory.Knows(type)) {
    Fail(where, "unknown component type");
    return nullptr;
  }
  // A kind of transform (a rect transform) stands in the transform's place.
  if (factory.IsTransform(type) && index != 0) {
    // By a later index the old transform may already be in ids_ and pending_, which hold plain
    // pointers and would be left pointing at a replaced component.
    Fail(where, "the transform must be the first component");
    return nullptr;
  }
  Ref<Component> added = object.AddComponent(type);
  // Known types can still be turned down by the object, and a null result without a message would
  // leave the error empty.
  if (!added) Fail(where, "the component could not be added");
  return added.Get();
}

bool TreeReader::ReadChildren(const Json& json, SceneObject& object, const std::string& path,
                              int depth) {
  auto found = json.find("children");
  if (found == json.end()) return true;
  if (!found->is_array()) return Fail(path, "children: expected an array");
  for (size_t i = 0; i < found->size(); ++i) {
    const std::string where = path + ", child " + std::to_string(i);
    if (!ReadObject((*found)[i], &object.GetTransform(), path, where, depth + 1)) return false;
  }
  return true;
}

bool TreeReader::ReadMember(const Json& json, const char* key, FieldValue value,
                            const std::string& where) {
  auto found = json.find(key);
  // A missing key leaves the caller's variable as it was, so callers must fill in the default
  // before the call.
  if (found == json.end()) return true;
  const std::string wrong = ReadValue(*found, value, ids_);
  return wrong.empty() || Fail(where, std::string(key) + ": " + wrong);
}

// An object without an id is valid but cannot be referenced. The numbers need not start at 1 or be
// consecutive; emplace keeps the first holder of an id and reports the second as a fault.
bool TreeReader::ReadId(const Json& json, Object& object, const std::string& where) {
  auto found = json.find("id");
  if (found == json.end()) return true;
  auto id = Integer(*found);
  if (!id) return Fail(where, "id: expected an integer");
  if (!ids_.emplace(*id, &object).second) {
    return Fail(where, "id " + std::to_string(*id) + " is used twice");
  }
  return true;
}

// Walks the component's own field list and looks each name up in the JSON, so unknown keys are
// passed over without a fault.
bool TreeReader::ApplyFields(const PendingFields& pending) {
  FieldList fields;
  pending.component->Fields(fields);
  for (const auto& entry : fields.entries) {
    auto value = pending.fields->find(entry.name);
    if (value == pending.fields->end()) continue;
    const std::string wrong = ReadValue(*value, entry.value, ids_);
    if (!wrong.empty()) return Fail(pending.where + ", field '" + entry.name + "'", wrong);
  }
  return true;
}

// Returns false so a caller can record the fault and stop in one return statement.
bool TreeReader::Fail(const std::string& where, const std::string& what) {
  error_ = where + ": " + what;
  return false;
}

// Copies the template inactive, so the moments run only once the copy carries its final name.
Ref<SceneObject> GoLive(SceneObject& built) {
  const bool active = built.ActiveSelf();
  // Copied by value, like the active state, because the template is destroyed before either is put
  // on the copy.
  const std::string name = built.Name();
  built.SetActive(false);
  Ref<SceneObject> live = SceneObject::Instantiate(built);
  built.GetWorld().DestroyImmediate(built);
  live->SetName(name);
  live->SetActive(active);
  return live;
}

}  // namespace

Json PrefabFormat::Write(const SceneObject& root) {
  IdMap ids;
  AssignIds(root, ids);
  return WriteObject(root, ids);
}

Expected<Ref<SceneObject>> PrefabFormat::ReadTemplate(const Json& json) {
  // A fresh reader for each tree keeps ids local to it: two roots of a scene may both use id 1,
  // and a reference cannot cross from one root to another.
  TreeReader reader;
  Ref<SceneObject> root = reader.Read(json);
  if (!root) return Failure(reader.Error());
  return root;
}

Expected<Ref<SceneObject>> PrefabFormat::ReadLive(const Json& json) {
  Expected<Ref<SceneObject>> built = ReadTemplate(json);
  if (!built) return built;
  return GoLive(**built);
}

Status PrefabFormat::ReadScene(const Json& json) {
  // For JSON that is not an object find returns end(), so a bare number or array gets the same
  // error as a missing key.
  auto roots = json.find("roots");
  if (roots == json.end() || !roots->is_array()) {
    return Failure("a scene needs a \"roots\" array");
  }
  std::vector<Ref<SceneObject>> built;
  for (size_t i = 0; i < roots->size(); ++i) {
    Expected<Ref<SceneObject>> tree = ReadTemplate((*roots)[i]);
    if (tree) {
      built.push_back(*tree);
      continue;
    }
    // The failing tree has already cleaned up after itself, so only the earlier ones remain. If
    // root 2 is faulty, 0 and 1 are destroyed here and the message starts with "root 2: ".
    for (auto& made : built) made->GetWorld().DestroyImmediate(*made);
    return Failure("root " + std::to_string(i) + ": " + tree.error().message);
  }
  // Reached only when every root was built. An empty array also gets here and succeeds without
  // creating anything.
  for (auto& tree : built) GoLive(*tree);
  return {};
}

}  // namespace engine
