#include "engine/content/prefab_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/component_factory.h"
#include "testing/expected.h"
#include "testing/test_world.h"

namespace engine {
namespace {

// A field of every kind.
class Sample : public Behaviour {
  ENGINE_COMPONENT(Sample)

 public:
  int count = 0;
  std::int64_t big = 0;
  float ratio = 0.5f;
  double precise = 0;
  std::string label = "unset";
  Vector2 offset;
  Vector3 heading;
  Vector4 weights;
  Quaternion spin = Quaternion::identity;
  Color tint;
  Rect area;
  std::vector<std::string> words;
  Ref<SceneObject> target;
  Ref<Sample> peer;
  Ref<Transform> anchor;

  void Fields(FieldSink& sink) override {
    Behaviour::Fields(sink);
    sink("count", count);
    sink("big", big);
    sink("ratio", ratio);
    sink("precise", precise);
    sink("label", label);
    sink("offset", offset);
    sink("heading", heading);
    sink("weights", weights);
    sink("spin", spin);
    sink("tint", tint);
    sink("area", area);
    sink("words", words);
    sink("target", target);
    sink("peer", peer);
    sink("anchor", anchor);
  }
};

// Notes its moments, and in Awake what of the tree it can already see.
class Probe : public Behaviour {
  ENGINE_COMPONENT(Probe)

 public:
  static inline std::vector<std::string>* journal = nullptr;

 protected:
  void Awake() override {
    auto sibling = GetSceneObject().GetComponent<Sample>();
    const bool child = GetTransform().Root().Find("Turret/Barrel") != nullptr;
    journal->push_back("Awake " + GetTransform().Root().GetSceneObject().Name() +
                       " sibling=" + (sibling ? std::to_string(sibling->count) : "none") +
                       " child=" + (child ? "yes" : "no"));
  }
  void OnEnable() override { journal->push_back("OnEnable " + GetSceneObject().Name()); }
};

class PrefabFormatTest : public ::testing::Test {
 protected:
  PrefabFormatTest() {
    world->Service<ComponentFactory>().Register<Sample>();
    world->Service<ComponentFactory>().Register<Probe>();
    Probe::journal = &journal;
  }
  ~PrefabFormatTest() override { Probe::journal = nullptr; }

  Scene& Templates() { return world->GetScenes().TemplateScene(); }
  Scene& Active() { return world->GetScenes().ActiveScene(); }

  testing::TestWorld world;
  std::vector<std::string> journal;
};

Ref<SceneObject> ChildOf(SceneObject& parent, const char* name) {
  auto child = SceneObject::Create(name);
  child->GetTransform().SetParent(&parent.GetTransform(), false);
  return child;
}

// Unit { Turret (inactive) { Barrel }, Base }, with fields of every kind and references
// between its parts.
Ref<SceneObject> BuildUnit(const Ref<SceneObject>& outside) {
  auto unit = SceneObject::Create("Unit");
  unit->SetTag("Enemy");
  unit->SetLayer(5);
  auto turret = ChildOf(*unit, "Turret");
  turret->SetActive(false);
  auto barrel = ChildOf(*turret, "Barrel");
  ChildOf(*unit, "Base")->SetLayer(2);
  unit->GetTransform().SetLocalPosition({1.5f, -2, 3});
  unit->GetTransform().SetLocalRotation(Quaternion::Euler(10, 20, 30));
  barrel->GetTransform().SetLocalScale({2, 0.25f, 1});

  auto sample = unit->AddComponent<Sample>();
  auto barrelSample = barrel->AddComponent<Sample>();
  sample->SetEnabled(false);
  sample->count = -7;
  sample->big = 1LL << 40;
  sample->ratio = 0.1f;
  sample->precise = 1.0 / 3;
  sample->label = "seven";
  sample->offset = {1, 2};
  sample->heading = {3, 4, 5};
  sample->weights = {6, 7, 8, 9};
  sample->spin = Quaternion::Euler(0, 90, 0);
  sample->tint = {0.25f, 0.5f, 0.75f, 1};
  sample->area = {1, 2, 30, 40};
  sample->words = {"a", "", "c"};
  sample->target = turret;
  sample->peer = barrelSample;
  sample->anchor = Ref<Transform>(&barrel->GetTransform());
  barrelSample->target = unit;
  barrelSample->peer = sample;
  barrelSample->anchor = Ref<Transform>(&outside->GetTransform());
  return unit;
}

TEST_F(PrefabFormatTest, WritesIdsDepthFirstAndReferencesById) {
  auto outside = SceneObject::Create("outside");
  const Json json = PrefabFormat::Write(*BuildUnit(outside));

  EXPECT_EQ(json["id"], 1);
  EXPECT_EQ(json["components"][0]["type"], "Transform");
  EXPECT_EQ(json["components"][0]["id"], 2);
  EXPECT_EQ(json["components"][0]["fields"]["localPosition"], Json::parse("[1.5, -2.0, 3.0]"));
  EXPECT_EQ(json["components"][1]["type"], "Sample");
  EXPECT_EQ(json["components"][1]["id"], 3);
  EXPECT_EQ(json["children"][0]["name"], "Turret");
  EXPECT_EQ(json["children"][0]["id"], 4);
  const Json& fields = json["components"][1]["fields"];
  EXPECT_EQ(fields["enabled"], false);
  EXPECT_EQ(fields["area"], Json::parse("[1, 2, 30, 40]"));
  EXPECT_EQ(fields["words"], Json::parse(R"(["a", "", "c"])"));
  EXPECT_EQ(fields["target"], Json::parse(R"({"ref": 4})"));
  const Json& barrelFields = json["children"][0]["children"][0]["components"][1]["fields"];
  EXPECT_EQ(barrelFields["target"], Json::parse(R"({"ref": 1})"));
  EXPECT_TRUE(barrelFields["anchor"].is_null());  // outside the tree
}

TEST_F(PrefabFormatTest, ReadingWhatWasWrittenWritesTheSameText) {
  auto outside = SceneObject::Create("outside");
  const Json written = PrefabFormat::Write(*BuildUnit(outside));
  auto read = testing::Held(PrefabFormat::ReadTemplate(Json::parse(written.dump())));
  ASSERT_TRUE(read);
  EXPECT_EQ(PrefabFormat::Write(*read).dump(2), written.dump(2));
}

TEST_F(PrefabFormatTest, ATemplateCopiesIntoTheSameTreeWithReferencesInsideTheCopy) {
  auto outside = SceneObject::Create("outside");
  auto prefab = testing::Held(PrefabFormat::ReadTemplate(PrefabFormat::Write(*BuildUnit(outside))));
  ASSERT_TRUE(prefab);
  auto copy = SceneObject::Instantiate(*prefab);

  EXPECT_EQ(copy->Tag(), "Enemy");
  EXPECT_EQ(copy->Layer(), 5);
  EXPECT_EQ(copy->GetTransform().LocalPosition(), Vector3(1.5f, -2, 3));
  EXPECT_EQ(copy->GetTransform().LocalRotation(), Quaternion::Euler(10, 20, 30));
  ASSERT_EQ(copy->GetTransform().ChildCount(), 2);
  SceneObject& turret = copy->GetTransform().GetChild(0).GetSceneObject();
  SceneObject& base = copy->GetTransform().GetChild(1).GetSceneObject();
  EXPECT_EQ(turret.Name(), "Turret");
  EXPECT_FALSE(turret.ActiveSelf());
  EXPECT_EQ(base.Name(), "Base");
  EXPECT_EQ(base.Layer(), 2);
  SceneObject& barrel = turret.GetTransform().GetChild(0).GetSceneObject();
  EXPECT_EQ(barrel.GetTransform().LocalScale(), Vector3(2, 0.25f, 1));

  auto sample = copy->GetComponent<Sample>();
  auto barrelSample = barrel.GetComponent<Sample>();
  ASSERT_TRUE(sample && barrelSample);
  EXPECT_FALSE(sample->Enabled());
  EXPECT_EQ(sample->count, -7);
  EXPECT_EQ(sample->big, 1LL << 40);
  EXPECT_EQ(sample->ratio, 0.1f);
  EXPECT_EQ(sample->precise, 1.0 / 3);
  EXPECT_EQ(sample->label, "seven");
  EXPECT_EQ(sample->offset, Vector2(1, 2));
  EXPECT_EQ(sample->heading, Vector3(3, 4, 5));
  EXPECT_EQ(sample->weights, Vector4(6, 7, 8, 9));
  EXPECT_EQ(sample->spin, Quaternion::Euler(0, 90, 0));
  EXPECT_EQ(sample->tint.b, 0.75f);
  EXPECT_EQ(sample->area.height, 40);
  EXPECT_EQ(sample->words, (std::vector<std::string>{"a", "", "c"}));
  EXPECT_TRUE(sample->target == MakeRef(&turret));
  EXPECT_TRUE(sample->peer == barrelSample);
  EXPECT_TRUE(sample->anchor == MakeRef(&barrel.GetTransform()));
  EXPECT_TRUE(barrelSample->target == copy);
  EXPECT_TRUE(barrelSample->peer == sample);
  EXPECT_TRUE(barrelSample->anchor == nullptr);
}

TEST_F(PrefabFormatTest, UnknownFieldsAreIgnoredAndMissingOnesKeepTheirDefaults) {
  auto prefab = testing::Held(PrefabFormat::ReadTemplate(Json::parse(R"({"components": [
      {"type": "Sample", "fields": {"count": 3, "addedLater": [1, 2]}}], "addedLater": 1})")));
  ASSERT_TRUE(prefab);
  EXPECT_EQ(prefab->Name(), SceneObject::kDefaultName);
  auto sample = prefab->GetComponent<Sample>();
  EXPECT_EQ(sample->count, 3);
  EXPECT_EQ(sample->label, "unset");
  EXPECT_EQ(sample->ratio, 0.5f);
  EXPECT_TRUE(sample->Enabled());
}

const char* kProbedUnit = R"({"name": "Unit", "components": [
    {"type": "Transform"}, {"type": "Probe"}, {"type": "Sample", "fields": {"count": 7}}],
  "children": [{"name": "Turret", "components": [{"type": "Probe"}],
                "children": [{"name": "Barrel"}]}]})";

TEST_F(PrefabFormatTest, ATemplateIsInertAndHidden) {
  auto prefab = testing::Held(PrefabFormat::ReadTemplate(Json::parse(kProbedUnit)));
  ASSERT_TRUE(prefab);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(&prefab->GetScene(), &Templates());
  EXPECT_FALSE(prefab->ActiveInHierarchy());
  EXPECT_TRUE(SceneObject::Find("Unit") == nullptr);
  world.Step();
  EXPECT_TRUE(journal.empty());
}

TEST_F(PrefabFormatTest, ALiveTreeRunsItsMomentsOnceWhenCompleteUnderItsOwnNames) {
  auto unit = testing::Held(PrefabFormat::ReadLive(Json::parse(kProbedUnit)));
  ASSERT_TRUE(unit);
  EXPECT_EQ(unit->Name(), "Unit");
  EXPECT_TRUE(SceneObject::Find("Unit/Turret/Barrel"));
  EXPECT_EQ(Templates().RootCount(), 0u);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"Awake Unit sibling=7 child=yes", "OnEnable Unit",
                                      "Awake Unit sibling=none child=yes", "OnEnable Turret"}));
  world.Step();
  EXPECT_EQ(journal.size(), 4u);
}

TEST_F(PrefabFormatTest, AnInactiveLiveRootWaitsForActivation) {
  Json json = Json::parse(kProbedUnit);
  json["active"] = false;
  auto unit = testing::Held(PrefabFormat::ReadLive(json));
  ASSERT_TRUE(unit);
  EXPECT_TRUE(journal.empty());
  unit->SetActive(true);
  EXPECT_EQ(journal.size(), 4u);
}

std::string Nested(int depth) {
  std::string text = "{}";
  for (int i = 0; i < depth; ++i) text = R"({"children": [)" + text + "]}";
  return text;
}

std::string WithField(const std::string& field, const std::string& value) {
  return R"({"name": "Unit", "id": 1, "components": [{"type": "Probe"},
      {"type": "Sample", "fields": {")" +
         field + R"(": )" + value + "}}]}";
}

TEST_F(PrefabFormatTest, FaultyContentIsRefusedWithNothingLeftBehind) {
  struct Fault {
    std::string json;
    std::string error;  // how the error text ends
  };
  const std::string field = "Unit, component 1 'Sample', field ";
  const std::vector<Fault> faults = {
      {"[1, 2]", "the tree: expected an object"},
      {R"("Unit")", "the tree: expected an object"},
      {R"({"name": 3})", "the tree: name: expected a text"},
      {R"({"name": "Unit", "layer": 1.5})", "Unit: layer: expected a 32-bit integer"},
      {R"({"name": "Unit", "active": "yes"})", "Unit: active: expected true or false"},
      {R"({"name": "Unit", "id": "one"})", "Unit: id: expected an integer"},
      {R"({"name": "Unit", "components": {}})", "Unit: components: expected an array"},
      {R"({"name": "Unit", "components": [{"type": "Probe"}, {"type": "Missile"}]})",
       "Unit, component 1 'Missile': unknown component type"},
      {R"({"name": "Unit", "components": [{"fields": {}}]})",
       "Unit, component 0: type: expected a text"},
      {R"({"name": "Unit", "components": [{"type": "Probe", "fields": []}]})",
       "Unit, component 0 'Probe': fields: expected an object"},
      {R"({"name": "Unit", "components": [{"type": "Probe"}, {"type": "Transform"}]})",
       "Unit, component 1 'Transform': the transform must be the first component"},
      {R"({"name": "Unit", "id": 1, "components": [{"type": "Transform", "id": 1}]})",
       "Unit, component 0 'Transform': id 1 is used twice"},
      {R"({"name": "Unit", "children": {}})", "Unit: children: expected an array"},
      {R"({"name": "Unit", "children": [{"name": "Turret"}, 7]})",
       "Unit, child 1: expected an object"},
      {R"({"name": "Unit", "components": [{"type": "Probe"}],
           "children": [{"name": "Turret", "components": [{"type": "Nope"}]}]})",
       "Unit/Turret, component 0 'Nope': unknown component type"},
      {Nested(300), ": nested too deeply"},
      {WithField("enabled", "1"), field + "'enabled': expected true or false"},
      {WithField("count", R"("7")"), field + "'count': expected a 32-bit integer"},
      {WithField("count", "7.0"), field + "'count': expected a 32-bit integer"},
      {WithField("count", "4294967296"), field + "'count': expected a 32-bit integer"},
      {WithField("big", "9223372036854775808"), field + "'big': expected a 64-bit integer"},
      {WithField("ratio", "1e39"), field + "'ratio': expected a number in float range"},
      {WithField("ratio", "null"), field + "'ratio': expected a number in float range"},
      {WithField("precise", "true"), field + "'precise': expected a number"},
      {WithField("label", "5"), field + "'label': expected a text"},
      {WithField("heading", "[1, 2]"), field + "'heading': expected an array of 3 numbers"},
      {WithField("heading", R"([1, "2", 3])"), field + "'heading': expected an array of 3 numbers"},
      {WithField("area", "{}"), field + "'area': expected an array of 4 numbers"},
      {WithField("words", R"(["a", 1])"), field + "'words': expected an array of texts"},
      {WithField("target", "1"), field + R"('target': expected {"ref": id} or null)"},
      {WithField("target", R"({"ref": 99})"), field + "'target': refers to the missing id 99"},
      {WithField("peer", R"({"ref": 1})"),
       field + "'peer': id 1 is not of the type the field holds"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.json);
    const Json json = Json::parse(fault.json);
    const std::string templateError = testing::FailureText(PrefabFormat::ReadTemplate(json));
    const std::string liveError = testing::FailureText(PrefabFormat::ReadLive(json));
    EXPECT_TRUE(templateError.ends_with(fault.error)) << templateError;
    EXPECT_EQ(liveError, templateError);
    EXPECT_EQ(Templates().RootCount(), 0u);
    EXPECT_EQ(Active().RootCount(), 0u);
  }
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(world.Logs().empty());
}

TEST_F(PrefabFormatTest, ASceneBuildsItsRootsInOrderOrNoneOfThem) {
  const std::string unit = kProbedUnit;
  Status read =
      PrefabFormat::ReadScene(Json::parse(R"({"roots": [)" + unit + R"(, {"name": "Camera"}]})"));
  ASSERT_TRUE(read) << read.error().message;
  auto roots = Active().GetRootObjects();
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0]->Name(), "Unit");
  EXPECT_EQ(roots[1]->Name(), "Camera");
  EXPECT_EQ(journal.size(), 4u);
  EXPECT_EQ(Templates().RootCount(), 0u);

  journal.clear();
  EXPECT_EQ(testing::FailureText(PrefabFormat::ReadScene(Json::parse(
                R"({"roots": [)" + unit + R"(, {"components": [{"type": "Nope"}]}]})"))),
            "root 1: New Game Object, component 0 'Nope': unknown component type");
  EXPECT_EQ(testing::FailureText(PrefabFormat::ReadScene(Json::parse(R"({"root": []})"))),
            R"(a scene needs a "roots" array)");
  EXPECT_EQ(Active().RootCount(), 2u);
  EXPECT_EQ(Templates().RootCount(), 0u);
  EXPECT_TRUE(journal.empty());
}

}  // namespace
}  // namespace engine
