/*
 * Binds the material helpers and the mirroring component for Lua, each in its own function
 * registered by the host layer.
 */
#include <string>

#include "engine/lua/binding/binder.h"
#include "engine/render/renderer.h"
#include "shell/foundation/aribic_set_scale_x.h"
#include "shell/foundation/material_util.h"
#include "shell/luahost/bind_luahost.h"

namespace Common::Utils {

void BindMaterialUtil(lua_State* L) {
  using M = MaterialUtil;
  engine::lua::Binder(L)
      .Class<M>("Common.Utils.MaterialUtil")
      .StaticMethod("GetRendererPropertyBlock", &M::GetRendererPropertyBlock)
      .StaticMethod("SetRendererPropertyColor", &M::SetRendererPropertyColor)
      .StaticMethod("SetRendererPropertyColor",
                    [](engine::Renderer& r, const std::string& name, engine::Color color) {
                      // A function pointer carries no default arguments, so the call without the
                      // trailing ones needs this second overload.
                      M::SetRendererPropertyColor(r, name, color);
                    })
      .StaticMethod("SetRendererPropertyFloatValue", &M::SetRendererPropertyFloatValue);
}

// SetEnabled is static, one switch for the class, while ScaleX and UpdateScaleValue act on a
// single component.
void BindAribicSetScaleX(lua_State* L) {
  engine::lua::Binder(L)
      .Class<AribicSetScaleX, engine::Behaviour>("AribicSetScaleX")
      .StaticMethod("SetEnabled", &AribicSetScaleX::SetEnabled)
      .Property("ScaleX", &AribicSetScaleX::ScaleX, &AribicSetScaleX::SetScaleX)
      .Method("UpdateScaleValue", &AribicSetScaleX::UpdateScaleValue);
}

}  // namespace Common::Utils
