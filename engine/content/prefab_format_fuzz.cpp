// Feeds arbitrary bytes, read as JSON, to PrefabFormat::ReadTemplate: it must build a tree or
// refuse the content, never crash, throw or leave objects behind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/prefab_format.h"
#include "engine/core/component_factory.h"
#include "engine/core/world.h"

namespace engine::fuzz {

// Offers the number, text, vector and list kinds as fields, so arbitrary JSON can reach the
// matching branches of ReadValue; object references are left to Link.
class Every : public Behaviour {
  ENGINE_COMPONENT(Every)

 public:
  void Fields(FieldSink& sink) override {
    Behaviour::Fields(sink);
    sink("i", i);
    sink("l", l);
    sink("f", f);
    sink("d", d);
    sink("s", s);
    sink("v2", v2);
    sink("v3", v3);
    sink("v4", v4);
    sink("q", q);
    sink("c", c);
    sink("r", r);
    sink("texts", texts);
  }

 private:
  int i = 0;
  std::int64_t l = 0;
  float f = 0;
  double d = 0;
  std::string s;
  Vector2 v2;
  Vector3 v3;
  Vector4 v4;
  Quaternion q;
  Color c;
  Rect r;
  std::vector<std::string> texts;
};

// Holds references of three different target types, so an id naming the wrong kind of object
// reaches the type check in ReadRef.
class Link : public Component {
  ENGINE_COMPONENT(Link)

 public:
  void Fields(FieldSink& sink) override {
    sink("object", object);
    sink("every", every);
    sink("transform", transform);
  }

 private:
  Ref<SceneObject> object;
  Ref<Every> every;
  Ref<Transform> transform;
};

}  // namespace engine::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One world serves all inputs, so objects that a refused read left behind would pile up from one
  // input to the next.
  static engine::World world;
  // The static initializer runs the registration on the first input only; without it both
  // component types would be refused as unknown.
  static const bool ready = [] {
    world.GetLog().SetEnabled(false);
    world.Service<engine::ComponentFactory>().Register<engine::fuzz::Every>();
    world.Service<engine::ComponentFactory>().Register<engine::fuzz::Link>();
    return true;
  }();
  (void)ready;
  const engine::Json json = engine::Json::parse(data, data + size, nullptr, false);
  if (json.is_discarded()) return 0;
  if (auto root = engine::PrefabFormat::ReadTemplate(json)) world.DestroyImmediate(**root);
  world.Step();  // frees what was destroyed
  return 0;
}
