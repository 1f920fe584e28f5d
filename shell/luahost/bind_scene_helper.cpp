#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/assets.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/lua/binding/binder.h"
#include "engine/render/camera.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"
#include "shell/foundation/scene_helper.h"
#include "shell/luahost/bind_luahost.h"

namespace Common::Utils {

void BindSceneHelper(lua_State* L) {
  using S = SceneHelper;
  using GO = S::GO;
  engine::lua::Binder(L)
      .Class<S>("Common.Utils.SceneHelper")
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
      .StaticMethod("SetCameraRenderType", &S::SetCameraRenderType)
      .StaticMethod(
          "AddCameraToCameraStack",
          [](engine::Camera& baseCamera, engine::Camera& overlayCamera, std::optional<int> index) {
            S::AddCameraToCameraStack(baseCamera, overlayCamera, index.value_or(-1));
          })
      .StaticMethod("RemoveCameraFromCameraStack", &S::RemoveCameraFromCameraStack)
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
      // A 1-based table of one-character texts.
      .StaticMethod("StrToArray", &S::StrToArray)
      .StaticMethod("UpdateArabicHorizontalAlignment", &S::UpdateArabicHorizontalAlignment)
      .StaticMethod("SetAribicScaleXEnabled", &S::SetAribicScaleXEnabled);
}

}  // namespace Common::Utils
