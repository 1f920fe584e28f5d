#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/math/vector.h"

namespace engine {
class Button;
class Camera;
class PlayableDirector;
class RectTransform;
class Component;
class Dropdown;
class Material;
class Renderer;
class RichTextLabel;
class World;
class Sprite;
class Texture2D;
class Slider;
class TextInput;
class Toggle;
class Transform;
}  // namespace engine

namespace Common::Utils {

// Small operations on the scene graph, UI controls, vectors and materials. "Alive" is the
// engine's null test of a Ref: present and not destroyed.
class SceneHelper {
 public:
  using GO = engine::Ref<engine::SceneObject>;
  using RendererMaterials =
      engine::Dictionary<engine::Ref<engine::Renderer>, std::shared_ptr<engine::Material>>;
  using MaterialRecords = engine::Dictionary<GO, RendererMaterials>;

  // The shared materials SetMaterial recorded, per object and renderer (the current World's).
  static MaterialRecords& ori_material();

  // The direct lookup (a child name or a "/" path) first, then, when recursively, each child in
  // order searched the same way: depth-first, the direct lookup before descending at each level.
  static engine::Ref<engine::Transform> FindTheChild(const GO& goParent, std::string_view childName,
                                                     bool recursively = true);
  static GO FindChildGO(const GO& goParent, std::string_view childName, bool recursively = true);
  static engine::Ref<engine::Transform> GetFirstChild(const GO& obj);
  // By component type name, inactive objects included, depth-first: the first one not on
  // goParent itself, else goParent's own.
  static engine::Ref<engine::Component> GetFirstChildComponent(const GO& goParent,
                                                               std::string_view type);
  static std::vector<engine::Ref<engine::Component>> GetComponents(const GO& goParent,
                                                                   std::string_view type);
  // The named descendant's component of that type name; for the rich text label, the
  // right-to-left variant on it first.
  static engine::Ref<engine::Component> GetTheChildComponent(const GO& goParent,
                                                             std::string_view childName,
                                                             std::string_view type);
  template <class T>
  static engine::Ref<T> GetTheChildComponent(const GO& goParent, std::string_view childName) {
    const GO child = FindChildGO(goParent, childName, true);
    return child == nullptr ? engine::Ref<T>() : child->GetComponent<T>();
  }
  // Destroys the descendant's T components (at the end of the frame) and adds a new one.
  template <class T>
  static engine::Ref<T> AddTheChildComponent(const GO& goParent, std::string_view childName) {
    const GO child = FindChildGO(goParent, childName, true);
    if (child == nullptr) return {};
    for (const auto& old : child->GetComponents<T>()) engine::World::Current().Destroy(*old);
    return child->AddComponent<T>();
  }
  static void AddChildToParent(const engine::Ref<engine::Transform>& parentTrs,
                               const engine::Ref<engine::Transform>& childTrs);
  // Every descendant; obj keeps its own layer.
  static void SetGameObjectLayerRecursively(const GO& obj, int layer);
  static void DestroyGameObject(const GO& go);

  // Each replaces the listeners code added to the event (authored ones stay) with one that passes
  // the event's value to cb; without cb it only clears them.
  using TextCallback = std::function<void(std::string)>;
  static void SetButtonClickHandler(engine::Button& btn, std::optional<TextCallback> cb);
  static void SetSliderValueChangeHandler(engine::Slider& slider,
                                          std::optional<std::function<void(float)>> cb);
  static void SetToggleValueChangeHandler(engine::Toggle& toggle,
                                          std::optional<std::function<void(bool)>> cb);
  static void SetTextInputValueChangeHandler(engine::TextInput& input,
                                             std::optional<TextCallback> cb);
  static void SetTextInputEndEditHandler(engine::TextInput& input, std::optional<TextCallback> cb);
  static void SetDropdownValueChangeHandler(engine::Dropdown& dropdown,
                                            std::optional<std::function<void(int)>> cb);

  // The persistent data folder's PNG or JPEG file `name` decoded into a width x height texture
  // that takes the image's own size, as a sprite with pivot (0.5, 0.5); null for a name leaving
  // the folder, a missing file, or bytes that do not decode (also beyond the texture side cap).
  // The sprites these helpers make are the World's until destroyed, so a caller holding only a
  // handle (Lua) keeps them usable.
  static std::shared_ptr<engine::Sprite> LoadSpriteByExternFile(const std::string& name, int width,
                                                                int height);
  // A sprite over the whole texture with pivot (0, 0).
  static std::shared_ptr<engine::Sprite> CreateSprite(
      const std::shared_ptr<engine::Texture2D>& texture);
  static std::optional<std::vector<std::uint8_t>> EncodeToPNG(
      const std::shared_ptr<engine::Texture2D>& tex);
  static void TexLoadImage(const std::shared_ptr<engine::Texture2D>& tex,
                           const std::optional<std::vector<std::uint8_t>>& data);
  // Renders the camera into a screen-sized texture and gives it as an opaque (RGB) sprite with
  // pivot (0.5, 0.5). The camera's own target and the active render texture are kept.
  static std::shared_ptr<engine::Sprite> ScreenShot(engine::Camera& camera);

  // renderType: Base = 0, Overlay = 1.
  static void SetCameraRenderType(engine::Camera& camera, int renderType);
  // At index when it is 0 or more; appended for a negative index or one past the end.
  static void AddCameraToCameraStack(engine::Camera& baseCamera, engine::Camera& overlayCamera,
                                     int index = -1);
  // The first occurrence only.
  static void RemoveCameraFromCameraStack(engine::Camera& baseCamera,
                                          engine::Camera& overlayCamera);

  // The point where the ray from cam through the viewport (or screen) point first meets a
  // collider within maxDistance, on any layer but "Ignore Raycast", in trans's local space;
  // none on a miss.
  static std::optional<engine::Vector3> GetMapLocalPositionbyViewportPosition(
      const engine::Camera& cam, engine::Vector3 viewportPosition, const engine::Transform& trans,
      float maxDistance);
  static std::optional<engine::Vector3> GetMapLocalPositionbyScreenPosition(
      const engine::Camera& cam, engine::Vector3 screenPosition, const engine::Transform& trans,
      float maxDistance);
  // The viewport point, made a screen point by the main camera, as a local point of rect seen
  // through cam (null: a screen-space overlay); none without a main camera or when the point
  // misses the rectangle's plane.
  static std::optional<engine::Vector2> View2Local(const engine::RectTransform& rect,
                                                   engine::Vector2 viewportPoint,
                                                   const engine::Ref<engine::Camera>& cam);

  static engine::Vector3 MoveTowards(engine::Vector3 cur, engine::Vector3 dest, float distance);
  // Turns the forward toward dest; a zero direction leaves the rotation as it is.
  static void RotateTowards(engine::Transform& transform, engine::Vector3 dest);
  static void RotateTowardsLocal(engine::Transform& transform, engine::Vector3 dest);
  static float GetLength(engine::Vector3 start, engine::Vector3 end);
  // Signed degrees; 0 when either vector is (nearly) zero.
  static float GetAngle(engine::Vector2 from, engine::Vector2 to);

  // Gives mat to every active mesh, then skinned mesh, renderer below go (itself included) whose
  // object is not named in ignoreGONames, recording each one's shared material the first time.
  static void SetMaterial(const GO& go, const std::shared_ptr<engine::Material>& mat,
                          const std::optional<std::vector<std::string>>& ignoreGONames = {});
  static void ResetMaterial(const GO& go);

  // The current World's quality level; setting it applies every change at once.
  static int GetCurrentQualityLevel();
  static void SetQualityLevel(int level);

  // Evaluates the director at its current time.
  static void SetPlayableDirector(engine::PlayableDirector& director);
  // Adds cb to the director's stopped listeners; earlier ones stay.
  static void SetPlayableEndCallback(engine::PlayableDirector& pd,
                                     std::function<void(engine::PlayableDirector&)> cb);

  // The text's characters (code points) as one-character texts.
  static std::vector<std::string> StrToArray(std::string_view src);

  // The alignment a localised label sets for right-to-left texts (Left = 1, Right = 4; 0 for
  // none, or a label of another kind). The launcher fills it when the World is composed.
  using ArabicAlignmentReader = std::function<int(const engine::RichTextLabel&)>;
  static ArabicAlignmentReader& ArabicAlignmentOf(engine::World& world);
  // The label's own right-to-left alignment when it sets one, else left and right swapped.
  static void UpdateArabicHorizontalAlignment(engine::RichTextLabel& txt);

  static void SetAribicScaleXEnabled(bool b);
};

}  // namespace Common::Utils
