#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/content/assets.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/lua/binding/binder.h"
#include "engine/media/playable_director.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectables.h"
#include "shell/foundation/scene_helper.h"
#include "shell/luahost/bind_luahost.h"

namespace Common::Utils {

namespace {

// Lua has no out-parameters: the found flag comes first, then the value (zero when not found).
template <class V>
std::tuple<bool, V> FoundAndValue(const std::optional<V>& value) {
  return {value.has_value(), value.value_or(V())};
}

}  // namespace

void BindSceneHelper(lua_State* L) {
  using S = SceneHelper;
  using GO = S::GO;
  engine::lua::Binder(L)
      .Class<S>("Common.Utils.SceneHelper")
      .StaticProperty(
          "ori_material", [] { return S::ori_material(); },
          [](S::MaterialRecords records) { S::ori_material() = std::move(records); })
      .StaticMethod(
          "FindTheChild",
          [](const GO& goParent, std::string_view childName, std::optional<bool> recursively) {
            return S::FindTheChild(goParent, childName, recursively.value_or(true));
          })
      .StaticMethod(
          "FindChildGO",
          [](const GO& goParent, std::string_view childName, std::optional<bool> recursively) {
            return S::FindChildGO(goParent, childName, recursively.value_or(true));
          })
      .StaticMethod("GetFirstChild", &S::GetFirstChild)
      .StaticMethod("GetFirstChildComponent", &S::GetFirstChildComponent)
      .StaticMethod("GetComponents", &S::GetComponents)
      .StaticMethod("GetTheChildComponent",
                    static_cast<engine::Ref<engine::Component> (*)(
                        const GO&, std::string_view, std::string_view)>(&S::GetTheChildComponent))
      .StaticMethod("AddChildToParent", &S::AddChildToParent)
      .StaticMethod("SetGameObjectLayerRecursively", &S::SetGameObjectLayerRecursively)
      .StaticMethod("DestroyGameObject", &S::DestroyGameObject)
      .StaticMethod("SetButtonClickHandler", &S::SetButtonClickHandler)
      .StaticMethod("SetSliderValueChangeHandler", &S::SetSliderValueChangeHandler)
      .StaticMethod("SetToggleValueChangeHandler", &S::SetToggleValueChangeHandler)
      .StaticMethod("SetTextInputValueChangeHandler", &S::SetTextInputValueChangeHandler)
      .StaticMethod("SetTextInputEndEditHandler", &S::SetTextInputEndEditHandler)
      .StaticMethod("SetDropdownValueChangeHandler", &S::SetDropdownValueChangeHandler)
      .StaticMethod("LoadSpriteByExternFile", &S::LoadSpriteByExternFile)
      .StaticMethod("CreateSprite", &S::CreateSprite)
      .StaticMethod("EncodeToPNG", &S::EncodeToPNG)
      .StaticMethod("TexLoadImage", &S::TexLoadImage)
      .StaticMethod("ScreenShot", &S::ScreenShot)
      .StaticMethod("SetCameraRenderType", &S::SetCameraRenderType)
      .StaticMethod(
          "AddCameraToCameraStack",
          [](engine::Camera& baseCamera, engine::Camera& overlayCamera, std::optional<int> index) {
            S::AddCameraToCameraStack(baseCamera, overlayCamera, index.value_or(-1));
          })
      .StaticMethod("RemoveCameraFromCameraStack", &S::RemoveCameraFromCameraStack)
      .StaticMethod("GetMapLocalPositionbyViewportPosition",
                    [](const engine::Camera& cam, engine::Vector3 viewportPosition,
                       const engine::Transform& trans, float maxDistance) {
                      return FoundAndValue(S::GetMapLocalPositionbyViewportPosition(
                          cam, viewportPosition, trans, maxDistance));
                    })
      .StaticMethod("GetMapLocalPositionbyScreenPosition",
                    [](const engine::Camera& cam, engine::Vector3 screenPosition,
                       const engine::Transform& trans, float maxDistance) {
                      return FoundAndValue(S::GetMapLocalPositionbyScreenPosition(
                          cam, screenPosition, trans, maxDistance));
                    })
      .StaticMethod("View2Local",
                    [](const engine::RectTransform& rect, engine::Vector2 viewportPoint,
                       const engine::Ref<engine::Camera>& cam) {
                      return FoundAndValue(S::View2Local(rect, viewportPoint, cam));
                    })
      .StaticMethod("MoveTowards", &S::MoveTowards)
      .StaticMethod("RotateTowards", &S::RotateTowards)
      .StaticMethod("RotateTowardsLocal", &S::RotateTowardsLocal)
      .StaticMethod("GetLength", &S::GetLength)
      .StaticMethod("GetAngle", &S::GetAngle)
      .StaticMethod("SetMaterial",
                    [](const GO& go, const std::shared_ptr<engine::Material>& mat,
                       std::optional<std::vector<std::string>> ignoreGONames) {
                      S::SetMaterial(go, mat, ignoreGONames);
                    })
      .StaticMethod("ResetMaterial", &S::ResetMaterial)
      .StaticMethod("GetCurrentQualityLevel", &S::GetCurrentQualityLevel)
      .StaticMethod("SetQualityLevel", &S::SetQualityLevel)
      .StaticMethod("SetPlayableDirector", &S::SetPlayableDirector)
      .StaticMethod("SetPlayableEndCallback", &S::SetPlayableEndCallback)
      // A 1-based table of one-character texts.
      .StaticMethod("StrToArray", &S::StrToArray)
      .StaticMethod("UpdateArabicHorizontalAlignment", &S::UpdateArabicHorizontalAlignment)
      .StaticMethod("SetAribicScaleXEnabled", &S::SetAribicScaleXEnabled);
}

}  // namespace Common::Utils
