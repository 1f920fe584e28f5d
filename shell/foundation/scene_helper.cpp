/*
 * Carries out common scene work for the shell on engine objects handed in by the caller: finding
 * children and components, wiring UI events, making sprites, mapping points, turning transforms
 * and swapping materials. Tree work goes through VisitTree or FindTheChild, and the sprite makers
 * end in WholeSprite. What must outlast a call, the replaced materials and the Arabic alignment
 * reader, is held in services of a World, so the result depends on which World is current.
 * ResetMaterial can undo only what SetMaterial recorded for the same object in that World.
 */
#include "shell/foundation/scene_helper.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "engine/content/assets.h"
#include "engine/core/kept_objects.h"
#include "engine/core/layer_mask.h"
#include "engine/core/path_safety.h"
#include "engine/core/quality_settings.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/device/device_values.h"
#include "engine/math/quaternion.h"
#include "engine/media/playable_director.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/selectables.h"
#include "shell/foundation/aribic_set_scale_x.h"
#include "shell/foundation/file_helper.h"

namespace Common::Utils {

namespace {

// A type of its own around the reader, because a World's services are looked up by type. The
// reader may be empty and is tested before use.
struct ArabicAlignmentHook {
  SceneHelper::ArabicAlignmentReader reader;
};

// Holds the original materials by object and then by renderer. SetMaterial fills it and
// ResetMaterial empties it again.
struct MaterialRecordService {
  SceneHelper::MaterialRecords records;
};

// Depth-first in child order, `object` first, inactive objects included.
template <class Visit>
void VisitTree(engine::SceneObject& object, Visit&& visit) {
  // The object is visited before its children are counted. A visitor that adds, removes or moves
  // children changes what the index walk below meets.
  visit(object);
  const engine::Transform& transform = object.GetTransform();
  for (int i = 0; i < transform.ChildCount(); ++i) {
    VisitTree(transform.GetChild(i).GetSceneObject(), visit);
  }
}

// Leaves the event with at most the one listener given here. Without a callback it just clears the
// event.
template <class Value>
void ReplaceCodeListeners(engine::UiEvent<Value>& event,
                          std::optional<std::function<void(Value)>> cb) {
  event.RemoveAllListeners();
  // Both tests are needed: the optional may be missing, or it may hold an empty std::function,
  // which would throw when the event called it.
  if (cb && *cb) event.AddListener(std::move(*cb));
}

// Gives `mat` to the renderers of type R at or below `go` and notes in `record` what each one had
// before. A name in the ignore list leaves out the renderers on objects of that name, but not
// those on their children.
template <class R>
void GiveMaterial(const engine::SceneObject& go, const std::shared_ptr<engine::Material>& mat,
                  const std::optional<std::vector<std::string>>& ignoreGONames,
                  SceneHelper::RendererMaterials& record) {
  for (const auto& renderer : go.GetComponentsInChildren<R>(false)) {
    const std::string& owner = renderer->GetSceneObject().Name();
    if (ignoreGONames &&
        std::find(ignoreGONames->begin(), ignoreGONames->end(), owner) != ignoreGONames->end()) {
      continue;
    }
    // The first recorded original stays, so a second call cannot lose what it replaced.
    const engine::Ref<engine::Renderer> key = renderer;
    if (record.find(key) == record.end()) record.insert({key, renderer->SharedMaterial()});
    renderer->SetSharedMaterial(mat);
  }
}

void TurnForward(engine::Transform& transform, engine::Vector3 direction) {
  // A zero direction has no look rotation.
  if (direction.SqrMagnitude() == 0.0f) return;
  // Normalizing drops the distance to the target, so a direction of (0, 0, 5) with a forward of
  // length 1 is passed on as (0, 0, 1).
  const float length = transform.Forward().Magnitude();
  transform.SetRotation(
      engine::Quaternion::LookRotation(direction.Normalized() * length, engine::Vector3::up));
}

// Makes a sprite over the full texture, so a 64 by 32 texture gives the rectangle 0, 0, 64, 32.
// The texture must not be null. Just the sprite is handed to KeepUntilDestroyed here; callers that
// create the texture themselves do the same for it first.
std::shared_ptr<engine::Sprite> WholeSprite(const std::shared_ptr<engine::Texture2D>& texture,
                                            engine::Vector2 pivot) {
  const engine::Rect rect(0.0f, 0.0f, static_cast<float>(texture->Width()),
                          static_cast<float>(texture->Height()));
  return engine::KeepUntilDestroyed(
      std::make_shared<engine::Sprite>(texture->Name(), texture, rect, pivot));
}

// Read from the device values on each call, so the size is not remembered from an earlier screen
// state.
engine::Rect ScreenRect() {
  const auto& device = engine::World::Current().Service<engine::DeviceValues>();
  return {0.0f, 0.0f, static_cast<float>(device.screenWidth),
          static_cast<float>(device.screenHeight)};
}

// Renders the camera into a temporary screen-sized texture and reads the rectangle of it into a
// new RGB texture. The camera's target and the active texture are put back afterwards.
std::shared_ptr<engine::Texture2D> CaptureCamera(engine::Camera& camera, const engine::Rect& rect) {
  const engine::Rect screen = ScreenRect();
  auto target = engine::RenderTexture::GetTemporary(static_cast<int>(screen.width),
                                                    static_cast<int>(screen.height), 0);
  // Both former values must be taken before the camera and the active texture are switched to the
  // temporary one.
  const auto formerTarget = camera.TargetTexture();
  const auto formerActive = engine::RenderTexture::Active();
  camera.SetTargetTexture(target);
  camera.Render();
  // ReadPixels is given no source texture, so the rendered target has to be the active one when it
  // runs.
  engine::RenderTexture::SetActive(target);
  auto shot = std::make_shared<engine::Texture2D>("", static_cast<int>(rect.width),
                                                  static_cast<int>(rect.height),
                                                  engine::TextureFormat::RGB24);
  // The result is held back and looked at later, so a failed read still passes through the
  // restoring and releasing steps. The failure is then logged and the texture is returned all the
  // same, so callers never get null.
  const engine::Status read = engine::ReadPixels(*shot, rect, 0, 0);
  camera.SetTargetTexture(formerTarget);
  engine::RenderTexture::SetActive(formerActive);
  // Released last, when neither the camera nor the active texture has been left pointing at it.
  engine::RenderTexture::ReleaseTemporary(target);
  if (!read) engine::World::Current().GetLog().Error(read.error().message);
  return shot;
}

// Returns the first hit on the default raycast layers as a point in the local space of `trans`,
// which need not be the object that was hit. Nothing within `maxDistance` gives no value.
std::optional<engine::Vector3> MapPointAlong(const engine::Ray& ray, const engine::Transform& trans,
                                             float maxDistance) {
  const auto hit =
      engine::Physics::Raycast(ray, maxDistance, engine::LayerMask::kDefaultRaycastLayers);
  if (!hit) return std::nullopt;
  return trans.InverseTransformPoint(hit->point);
}

// The length of a UTF-8 sequence told from its first byte: 0xC3 gives 2, 0xE4 gives 3 and 0xF0
// gives 4. Bytes that cannot start a sequence, such as 0x80 or 0xFF, count as 1, so a caller
// stepping by the result moves forward on malformed text too.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xC0 && lead < 0xE0) return 2;
  return 1;
}

}  // namespace

// Returns a reference into the current World's service, so changes made through it are seen by
// later calls in the same World.
SceneHelper::MaterialRecords& SceneHelper::ori_material() {
  return engine::World::Current().Service<MaterialRecordService>().records;
}

// Tries the direct children first and then searches each child's subtree in turn. If "X" lies at
// A/M/X and also at B/X, with A before B, the one under A is found although it is deeper. A null
// parent gives an empty result.
engine::Ref<engine::Transform> SceneHelper::FindTheChild(const GO& goParent,
                                                         std::string_view childName,
                                                         bool recursively) {
  if (goParent == nullptr) return {};
  const engine::Transform& parent = goParent->GetTransform();
  engine::Ref<engine::Transform> found = parent.Find(childName);
  if (found != nullptr || !recursively) return found;
  for (int i = 0; i < parent.ChildCount(); ++i) {
    found = FindTheChild(GO(&parent.GetChild(i).GetSceneObject()), childName, true);
    if (found != nullptr) return found;
  }
  return {};
}

SceneHelper::GO SceneHelper::FindChildGO(const GO& goParent, std::string_view childName,
                                         bool recursively) {
  const auto found = FindTheChild(goParent, childName, recursively);
  return found == nullptr ? GO() : GO(&found->GetSceneObject());
}

// The child count is tested first, so GetChild(0) is not asked for a child that does not exist.
engine::Ref<engine::Transform> SceneHelper::GetFirstChild(const GO& obj) {
  if (obj == nullptr || obj->GetTransform().ChildCount() == 0) return {};
  return engine::Ref<engine::Transform>(&obj->GetTransform().GetChild(0));
}

// Prefers a component on a descendant, in depth-first order, and falls back to the parent's own
// component when no descendant has one.
engine::Ref<engine::Component> SceneHelper::GetFirstChildComponent(const GO& goParent,
                                                                   std::string_view type) {
  if (goParent == nullptr) return {};
  for (const auto& component : GetComponents(goParent, type)) {
    // GetComponents visits the parent first, so its own components have to be passed over here.
    if (&component->GetSceneObject() != goParent.Get()) return component;
  }
  return goParent->GetComponent(type);
}

std::vector<engine::Ref<engine::Component>> SceneHelper::GetComponents(const GO& goParent,
                                                                       std::string_view type) {
  std::vector<engine::Ref<engine::Component>> found;
  if (goParent == nullptr) return found;
  VisitTree(*goParent, [&](engine::SceneObject& object) {
    for (const auto& component : object.Components()) {
      // Compares the exact type name, so a component of a derived type with another name is not
      // found. Components already destroyed but still listed are left out.
      if (!component->IsDestroyed() && component->TypeName() == type) {
        found.emplace_back(component);
      }
    }
  });
  return found;
}

engine::Ref<engine::Component> SceneHelper::GetTheChildComponent(const GO& goParent,
                                                                 std::string_view childName,
                                                                 std::string_view type) {
  const GO child = FindChildGO(goParent, childName, true);
  if (child == nullptr) return {};
  // A request for the plain rich text label is answered with the right-to-left variant when the
  // child has one. Otherwise it goes on to the lookup by type name.
  if (type == engine::RichTextLabel::kTypeName) {
    // The localised label derives from the right-to-left variant, so this finds it too.
    if (auto rtl = child->GetComponent<engine::RtlRichTextLabel>(); rtl != nullptr) return rtl;
  }
  return child->GetComponent(type);
}

void SceneHelper::AddChildToParent(const engine::Ref<engine::Transform>& parentTrs,
                                   const engine::Ref<engine::Transform>& childTrs) {
  // A missing child is ignored, whereas a missing parent is passed on to SetParent as a null
  // pointer.
  if (childTrs == nullptr) return;
  childTrs->SetLocalPosition(engine::Vector3::zero);
  childTrs->SetLocalEulerAngles(engine::Vector3::zero);
  childTrs->SetLocalScale(engine::Vector3::one);
  childTrs->SetParent(parentTrs.Get(), false);
}

void SceneHelper::SetGameObjectLayerRecursively(const GO& obj, int layer) {
  if (obj == nullptr) return;
  // VisitTree starts with the object itself, so its layer is saved here and put back afterwards.
  // With own layer 5 and a requested layer 8, the object ends on 5 and everything below it on 8.
  const int own = obj->Layer();
  VisitTree(*obj, [layer](engine::SceneObject& object) { object.SetLayer(layer); });
  obj->SetLayer(own);
}

void SceneHelper::DestroyGameObject(const GO& go) {
  if (go != nullptr) engine::World::Current().Destroy(*go);
}

// Replaces the click listeners with one that passes the name of the button's object to `cb`. The
// name is read at the click, so a later rename is seen. A missing or empty callback leaves the
// button without a listener.
void SceneHelper::SetButtonClickHandler(engine::Button& btn, std::optional<TextCallback> cb) {
  btn.OnClick().RemoveAllListeners();
  if (!cb || !*cb) return;
  // The listener outlives this call, so it captures a Ref by value and not the `btn` parameter.
  const engine::Ref<engine::Button> button(&btn);
  btn.OnClick().AddListener([button, cb = std::move(*cb)] { cb(button->GetSceneObject().Name()); });
}

void SceneHelper::SetSliderValueChangeHandler(engine::Slider& slider,
                                              std::optional<std::function<void(float)>> cb) {
  ReplaceCodeListeners(slider.OnValueChanged(), std::move(cb));
}

void SceneHelper::SetToggleValueChangeHandler(engine::Toggle& toggle,
                                              std::optional<std::function<void(bool)>> cb) {
  ReplaceCodeListeners(toggle.OnValueChanged(), std::move(cb));
}

void SceneHelper::SetTextInputValueChangeHandler(engine::TextInput& input,
                                                 std::optional<TextCallback> cb) {
  ReplaceCodeListeners(input.OnValueChanged(), std::move(cb));
}

// End of editing is a separate event from the value change, so a handler set for one is kept when
// the other is replaced.
void SceneHelper::SetTextInputEndEditHandler(engine::TextInput& input,
                                             std::optional<TextCallback> cb) {
  ReplaceCodeListeners(input.OnEndEdit(), std::move(cb));
}

void SceneHelper::SetDropdownValueChangeHandler(engine::Dropdown& dropdown,
                                                std::optional<std::function<void(int)>> cb) {
  ReplaceCodeListeners(dropdown.OnValueChanged(), std::move(cb));
}

// Reads an image file below the persistent data folder and makes a centred sprite of it. A refused
// name, an unreadable file and data that does not load as an image all give null, so the caller
// cannot tell them apart.
std::shared_ptr<engine::Sprite> SceneHelper::LoadSpriteByExternFile(const std::string& name,
                                                                    int width, int height) {
  const std::filesystem::path folder = engine::World::Current().GetPaths().persistentDataPath;
  const std::string path = folder.string() + "/" + name;
  // The name may come from downloaded data: it must not reach outside the folder.
  if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos ||
      std::filesystem::path(name).is_absolute() ||
      !engine::ResolvesInsideFolder(folder, std::filesystem::path(path))) {
    return nullptr;
  }
  const auto bytes = FileHelper::SafeReadAllBytes(path);
  if (!bytes) return nullptr;
  // Negative sizes are raised to 0 before the texture is made. The sprite does not use `width` and
  // `height` directly: WholeSprite asks the texture for its size after the image has been loaded.
  auto texture = std::make_shared<engine::Texture2D>(name, std::max(width, 0), std::max(height, 0));
  if (!texture->LoadImage(*bytes)) return nullptr;
  // The texture is handed to KeepUntilDestroyed only once it has loaded; on the failure path above
  // it is simply dropped.
  return WholeSprite(engine::KeepUntilDestroyed(texture), {0.5f, 0.5f});
}

// The pivot is (0, 0) here, unlike the (0.5, 0.5) of loaded files and screenshots, so sprites from
// the different makers are placed differently. A null texture gives null.
std::shared_ptr<engine::Sprite> SceneHelper::CreateSprite(
    const std::shared_ptr<engine::Texture2D>& texture) {
  return texture ? WholeSprite(texture, {0.0f, 0.0f}) : nullptr;
}

std::optional<std::vector<std::uint8_t>> SceneHelper::EncodeToPNG(
    const std::shared_ptr<engine::Texture2D>& tex) {
  if (!tex) return std::nullopt;
  return tex->EncodeToPng();
}

// Does nothing when either the texture or the data is missing. Whether the image could be loaded
// is not reported to the caller.
void SceneHelper::TexLoadImage(const std::shared_ptr<engine::Texture2D>& tex,
                               const std::optional<std::vector<std::uint8_t>>& data) {
  if (tex && data) tex->LoadImage(*data);
}

// Asks for the same rectangle that sizes the temporary target, so the whole picture is read. A
// sprite comes back even when reading the pixels failed, because CaptureCamera still returns its
// texture.
std::shared_ptr<engine::Sprite> SceneHelper::ScreenShot(engine::Camera& camera) {
  return WholeSprite(engine::KeepUntilDestroyed(CaptureCamera(camera, ScreenRect())), {0.5f, 0.5f});
}

// The number is cast without a range check, so it must be the value of a CameraRenderType.
void SceneHelper::SetCameraRenderType(engine::Camera& camera, int renderType) {
  camera.SetRenderType(static_cast<engine::CameraRenderType>(renderType));
}

// An index from 0 up to the stack's size inserts at that place, and any other index appends. With
// two cameras in the stack, 1 goes between them, while 2, 5 and -1 all go to the end. A camera
// already in the stack is not looked for and would be added again.
void SceneHelper::AddCameraToCameraStack(engine::Camera& baseCamera, engine::Camera& overlayCamera,
                                         int index) {
  auto& stack = baseCamera.CameraStack();
  const engine::Ref<engine::Camera> overlay(&overlayCamera);
  if (index >= 0 && static_cast<std::size_t>(index) <= stack.size()) {
    stack.insert(stack.begin() + index, overlay);
  } else {
    stack.push_back(overlay);
  }
}

// Removes the first entry for the overlay camera. One that was added twice stays in the stack
// once, and one that is absent changes nothing.
void SceneHelper::RemoveCameraFromCameraStack(engine::Camera& baseCamera,
                                              engine::Camera& overlayCamera) {
  auto& stack = baseCamera.CameraStack();
  const auto found =
      std::find(stack.begin(), stack.end(), engine::Ref<engine::Camera>(&overlayCamera));
  if (found != stack.end()) stack.erase(found);
}

// Differs from the screen variant below just in how the camera builds the ray; both go through
// MapPointAlong and give no value on a miss.
std::optional<engine::Vector3> SceneHelper::GetMapLocalPositionbyViewportPosition(
    const engine::Camera& cam, engine::Vector3 viewportPosition, const engine::Transform& trans,
    float maxDistance) {
  return MapPointAlong(cam.ViewportPointToRay(viewportPosition), trans, maxDistance);
}

std::optional<engine::Vector3> SceneHelper::GetMapLocalPositionbyScreenPosition(
    const engine::Camera& cam, engine::Vector3 screenPosition, const engine::Transform& trans,
    float maxDistance) {
  return MapPointAlong(cam.ScreenPointToRay(screenPosition), trans, maxDistance);
}

// Two cameras take part: the main camera turns the viewport point into a screen point, and `cam`,
// which may be empty, is used to bring that point into the rectangle. Without a main camera there
// is no result.
std::optional<engine::Vector2> SceneHelper::View2Local(const engine::RectTransform& rect,
                                                       engine::Vector2 viewportPoint,
                                                       const engine::Ref<engine::Camera>& cam) {
  const engine::Ref<engine::Camera> main = engine::Camera::Main();
  if (main == nullptr) return std::nullopt;
  const engine::Vector3 screen = main->ViewportToScreenPoint({viewportPoint.x, viewportPoint.y, 0});
  return engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
      rect, {screen.x, screen.y}, cam.Get());
}

// Steps from `cur` towards `dest` without passing it. From (0, 0, 0) to (3, 4, 0) with distance 2,
// s is 25 and the result is (1.2, 1.6, 0); with distance 5 or more it is `dest` itself. A negative
// distance moves away from `dest`.
engine::Vector3 SceneHelper::MoveTowards(engine::Vector3 cur, engine::Vector3 dest,
                                         float distance) {
  const engine::Vector3 d = dest - cur;
  const float s = d.SqrMagnitude();
  // Equal points must return here, as the division below would be by zero. The sign of the
  // distance is tested because squaring hides it: -6 would otherwise count as reaching a point 5
  // away.
  if (s == 0.0f || (distance >= 0.0f && s <= distance * distance)) return dest;
  return cur + d / std::sqrt(s) * distance;
}

// Takes `dest` in the same space as Position(). When the two are equal, TurnForward leaves the
// rotation alone.
void SceneHelper::RotateTowards(engine::Transform& transform, engine::Vector3 dest) {
  TurnForward(transform, dest - transform.Position());
}

void SceneHelper::RotateTowardsLocal(engine::Transform& transform, engine::Vector3 dest) {
  TurnForward(transform, dest - transform.LocalPosition());
}

float SceneHelper::GetLength(engine::Vector3 start, engine::Vector3 end) {
  return (end - start).Magnitude();
}

// Gives the signed angle in degrees, positive when `to` lies anticlockwise of `from` with y
// pointing up. From (1, 0) to (0, 1) the cross product is 1 and the result 90; swapped, it is -1
// and the result -90. Opposite vectors have a cross product of 0 and give 180.
float SceneHelper::GetAngle(engine::Vector2 from, engine::Vector2 to) {
  const float n = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
  // Vectors with almost no length have no usable direction, and this also keeps the division below
  // away from zero.
  if (n < 1e-15f) return 0.0f;
  // Rounding can push the quotient slightly past 1 or -1, where acos would give NaN, hence the
  // clamp.
  const float angle =
      std::acos(std::clamp(engine::Vector2::Dot(from, to) / n, -1.0f, 1.0f)) * 57.29578f;
  const float cross = from.x * to.y - from.y * to.x;
  return cross < 0.0f ? -angle : angle;
}

// Can be called repeatedly before a reset: if a renderer had A and is given B and then C, the
// record still says A. Mesh and skinned mesh renderers share one record for the object.
void SceneHelper::SetMaterial(const GO& go, const std::shared_ptr<engine::Material>& mat,
                              const std::optional<std::vector<std::string>>& ignoreGONames) {
  if (go == nullptr) return;
  RendererMaterials& record = ori_material()[go];
  GiveMaterial<engine::MeshRenderer>(*go, mat, ignoreGONames, record);
  GiveMaterial<engine::SkinnedMeshRenderer>(*go, mat, ignoreGONames, record);
}

// Puts the recorded materials back and forgets them. An object without a record in the current
// World is left as it is, so a second reset does nothing.
void SceneHelper::ResetMaterial(const GO& go) {
  if (go == nullptr) return;
  MaterialRecords& records = ori_material();
  const auto found = records.find(go);
  if (found == records.end()) return;
  for (const auto& [renderer, material] : found->second) {
    // A renderer may have been destroyed since its material was recorded, so its Ref is tested
    // before use.
    if (renderer != nullptr) renderer->SetSharedMaterial(material);
  }
  // Without this, a later SetMaterial would keep these old entries as the originals instead of
  // recording the materials in use by then.
  records.erase(found);
}

int SceneHelper::GetCurrentQualityLevel() {
  return engine::World::Current().Service<engine::QualitySettings>().GetQualityLevel();
}

void SceneHelper::SetQualityLevel(int level) {
  engine::World::Current().Service<engine::QualitySettings>().SetQualityLevel(level);
}

// Nothing is stored here: the director is evaluated once, on the spot.
void SceneHelper::SetPlayableDirector(engine::PlayableDirector& director) { director.Evaluate(); }

// Adds a listener and removes none, unlike the UI setters above, which clear their event first.
void SceneHelper::SetPlayableEndCallback(engine::PlayableDirector& pd,
                                         std::function<void(engine::PlayableDirector&)> cb) {
  pd.AddStoppedListener(std::move(cb));
}

// Splits UTF-8 text into one string per encoded character. The bytes 61 C3 A9 give two entries, of
// one and two bytes. A combining mark becomes an entry of its own. No byte is dropped, so joining
// the entries gives `src` again.
std::vector<std::string> SceneHelper::StrToArray(std::string_view src) {
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < src.size();) {
    // A sequence cut off at the end of the text is limited to the bytes that are left: a final
    // lone 0xE4 asks for 3 and gets 1. Without the limit, `i` would run past the end.
    const std::size_t length =
        std::min(Utf8Length(static_cast<unsigned char>(src[i])), src.size() - i);
    characters.emplace_back(src.substr(i, length));
    i += length;
  }
  return characters;
}

// Returns the reader by reference, so a caller can install or replace it for the given World.
SceneHelper::ArabicAlignmentReader& SceneHelper::ArabicAlignmentOf(engine::World& world) {
  return world.Service<ArabicAlignmentHook>().reader;
}

// An alignment of Left or Right from the reader is applied as it is, and repeating the call then
// changes nothing. Otherwise the label's present alignment is mirrored, so a second call turns
// Left to Right and back again. Labels aligned in any other way, such as centred, are not touched
// by the mirroring.
void SceneHelper::UpdateArabicHorizontalAlignment(engine::RichTextLabel& txt) {
  using H = engine::HorizontalAlignmentOptions;
  const auto& reader = ArabicAlignmentOf(engine::World::Current());
  const int own = reader ? reader(txt) : 0;
  if (own == static_cast<int>(H::Left) || own == static_cast<int>(H::Right)) {
    txt.SetHorizontalAlignment(static_cast<H>(own));
  } else if (txt.HorizontalAlignment() == H::Left) {
    txt.SetHorizontalAlignment(H::Right);
  } else if (txt.HorizontalAlignment() == H::Right) {
    txt.SetHorizontalAlignment(H::Left);
  }
}

void SceneHelper::SetAribicScaleXEnabled(bool b) { AribicSetScaleX::SetEnabled(b); }

}  // namespace Common::Utils
