/*
 * Makes textures, sprites, materials, property blocks, renderers, render textures and cameras
 * available to Lua under names that start with "Engine.". AddRenderLuaBindings hands
 * BindRenderTypes to the collected bindings; given a Lua state, that function passes one Binder
 * through the three groups of registrations. Member functions are bound directly where their
 * signature suits a script, and lambdas stand in where a type has to be converted, an argument
 * left out or a result returned in place of an out-parameter. A property registered with a getter
 * alone gives scripts no way to assign it.
 */
#include "engine/render/bind_render.h"

#include <string>

#include "engine/content/assets.h"
#include "engine/content/bind_content.h"
#include "engine/lua/binding/binder.h"
#include "engine/render/camera.h"
#include "engine/render/material_property_block.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"

namespace engine::lua {

namespace {

// Registers the asset types. No constructor is bound for them here, so scripts work with textures,
// sprites and materials that they are handed from elsewhere.
void BindAssets(Binder& binder) {
  binder.Class<Texture2D, Object>("Engine.Texture2D")
      .Property("Width", &Texture2D::Width)
      .Property("Height", &Texture2D::Height)
      // Colours cross as Color, as scripts expect of textures.
      .Method("GetPixel", [](const Texture2D& t, int x, int y) { return Color(t.GetPixel(x, y)); })
      .Method("SetPixel", [](Texture2D& t, int x, int y, Color c) { t.SetPixel(x, y, Color32(c)); })
      .Method("EncodeToPNG", &Texture2D::EncodeToPng);
  // All four properties have only a getter: a script can read how a sprite is cut from its texture
  // but cannot change it through them.
  binder.Class<Sprite, Object>("Engine.Sprite")
      .Property("Texture", &Sprite::GetTexture)
      .Property("Rect", &Sprite::GetRect)
      .Property("Pivot", &Sprite::GetPivot)
      .Property("PixelsPerUnit", &Sprite::PixelsPerUnit);
  // The shader name goes through lambdas. The getter's deduced return type is a plain value, so
  // the binder is handed a copy of the name and not a reference into the material; the setter
  // takes its string by value and moves it on. The named values below come in pairs of setter and
  // getter, and textures are given by name here, unlike in the property block.
  binder.Class<Material, Object>("Engine.Material")
      .Property(
          "ShaderName", [](const Material& m) { return m.ShaderName(); },
          [](Material& m, std::string name) { m.SetShaderName(std::move(name)); })
      .Method("SetFloat", &Material::SetFloat)
      .Method("GetFloat", &Material::GetFloat)
      .Method("SetInt", &Material::SetInt)
      .Method("GetInt", &Material::GetInt)
      .Method("SetColor", &Material::SetColor)
      .Method("GetColor", &Material::GetColor)
      .Method("SetTextureName", &Material::SetTextureName)
      .Method("GetTextureName", &Material::GetTextureName)
      .Method("HasProperty", &Material::HasProperty)
      .Method("EnableKeyword", &Material::EnableKeyword)
      .Method("DisableKeyword", &Material::DisableKeyword)
      .Method("IsKeywordEnabled", &Material::IsKeywordEnabled);
}

// Registers the block of values that a script fills and then gives to a renderer through
// SetPropertyBlock.
void BindPropertyBlock(Binder& binder) {
  using Block = MaterialPropertyBlock;
  // This is the one type in these bindings with a constructor, so scripts can create blocks
  // themselves. Clear lets them use one block again for several renderers.
  binder.ValueClass<Block>("Engine.MaterialPropertyBlock")
      .Constructor<>()
      .Method("SetFloat", &Block::SetFloat)
      .Method("GetFloat", &Block::GetFloat)
      .Method("SetInt", &Block::SetInt)
      .Method("GetInt", &Block::GetInt)
      .Method("SetColor", &Block::SetColor)
      .Method("GetColor", &Block::GetColor)
      .Method("SetTexture", &Block::SetTexture)
      .Method("GetTexture", &Block::GetTexture)
      .Method("HasProperty", &Block::HasProperty)
      .Property("IsEmpty", &Block::IsEmpty)
      .Method("Clear", &Block::Clear);
}

// Registers the renderer base, its three kinds, render textures and cameras.
void BindRenderers(Binder& binder) {
  // The three renderer classes below name this one as their base, so the members listed here are
  // not repeated for them. SharedMaterial and SharedMaterials can be assigned, while Material and
  // Materials can only be read. The property block calls are registered twice under one name, with
  // and without an index.
  binder.Class<Renderer, Component>("Engine.Renderer")
      .Property("Enabled", &Renderer::Enabled, &Renderer::SetEnabled)
      .Property("SortingOrder", &Renderer::SortingOrder, &Renderer::SetSortingOrder)
      .Property("SharedMaterial", &Renderer::SharedMaterial, &Renderer::SetSharedMaterial)
      .Property("SharedMaterials", &Renderer::SharedMaterials, &Renderer::SetSharedMaterials)
      .Property("Material", &Renderer::GetMaterial)
      .Property("Materials", &Renderer::Materials)
      .Property("HasPropertyBlock", &Renderer::HasPropertyBlock)
      // Lua has no out-parameters: the block comes back.
      .Method("GetPropertyBlock",
              [](const Renderer& r, int index) {
                // Each call fills a new local block and returns it by value, so nothing from an
                // earlier call can show up in it. To change a renderer, a script reads the block,
                // edits it and passes it to SetPropertyBlock.
                MaterialPropertyBlock block;
                r.GetPropertyBlock(block, index);
                return block;
              })
      .Method("GetPropertyBlock",
              [](const Renderer& r) {
                // The short form needs its own lambda because a pointer to a member function
                // carries no default arguments; the call without an index is resolved here, in
                // C++. SetPropertyBlock below and the static GetTemporary follow the same pattern.
                MaterialPropertyBlock block;
                r.GetPropertyBlock(block);
                return block;
              })
      .Method("SetPropertyBlock", &Renderer::SetPropertyBlock)
      .Method("SetPropertyBlock",
              [](Renderer& r, const MaterialPropertyBlock& block) { r.SetPropertyBlock(block); });
  // This class and the next add no members of their own; registering them gives scripts the type
  // names and the link to the base.
  binder.Class<MeshRenderer, Renderer>("Engine.MeshRenderer");
  binder.Class<SkinnedMeshRenderer, Renderer>("Engine.SkinnedMeshRenderer");
  // Points cross one at a time by index, and PositionCount, which scripts can also write, gives
  // their number.
  binder.Class<LineRenderer, Renderer>("Engine.LineRenderer")
      .Property("PositionCount", &LineRenderer::PositionCount, &LineRenderer::SetPositionCount)
      .Method("GetPosition", &LineRenderer::GetPosition)
      .Method("SetPosition", &LineRenderer::SetPosition)
      .Property("Loop", &LineRenderer::Loop, &LineRenderer::SetLoop)
      .Property("UseWorldSpace", &LineRenderer::UseWorldSpace, &LineRenderer::SetUseWorldSpace)
      .Property("WidthMultiplier", &LineRenderer::WidthMultiplier,
                &LineRenderer::SetWidthMultiplier)
      .Property("StartWidth", &LineRenderer::StartWidth, &LineRenderer::SetStartWidth)
      .Property("EndWidth", &LineRenderer::EndWidth, &LineRenderer::SetEndWidth)
      .Property("StartColor", &LineRenderer::StartColor, &LineRenderer::SetStartColor)
      .Property("EndColor", &LineRenderer::EndColor, &LineRenderer::SetEndColor);
  // Registered ahead of Camera, whose RenderType property passes values of this enum.
  binder.Enum<CameraRenderType>(
      "Engine.CameraRenderType",
      {{"Base", CameraRenderType::Base}, {"Overlay", CameraRenderType::Overlay}});
  // Scripts get render textures from the static GetTemporary, with the full argument list or with
  // just a width and a height, and hand them back through ReleaseTemporary. The static property is
  // spelled "active" in lower case, like "main" on Camera, unlike the other names here; scripts
  // must use that spelling.
  binder.Class<RenderTexture, Object>("Engine.RenderTexture")
      .Property("Width", &RenderTexture::Width)
      .Property("Height", &RenderTexture::Height)
      .Property("Depth", &RenderTexture::Depth)
      .Method("GetPixel",
              [](const RenderTexture& t, int x, int y) { return Color(t.GetPixel(x, y)); })
      .StaticMethod("GetTemporary", &RenderTexture::GetTemporary)
      .StaticMethod(
          "GetTemporary",
          [](int width, int height) { return RenderTexture::GetTemporary(width, height); })
      .StaticMethod("ReleaseTemporary", &RenderTexture::ReleaseTemporary)
      .StaticProperty("active", &RenderTexture::Active, &RenderTexture::SetActive);
  // The pixel sizes and the aspect can only be read, while Rect and TargetTexture can be set. The
  // conversions link world, viewport and screen points; to get from the screen to the world, a
  // script goes through ScreenToViewportPoint and ViewportToWorldPoint or takes a ray from
  // ScreenPointToRay.
  binder.Class<Camera, Behaviour>("Engine.Camera")
      .StaticProperty("main", &Camera::Main)
      .Property("Depth", &Camera::Depth, &Camera::SetDepth)
      .Property("Orthographic", &Camera::Orthographic, &Camera::SetOrthographic)
      .Property("OrthographicSize", &Camera::OrthographicSize, &Camera::SetOrthographicSize)
      .Property("FieldOfView", &Camera::FieldOfView, &Camera::SetFieldOfView)
      .Property("BackgroundColor", &Camera::BackgroundColor, &Camera::SetBackgroundColor)
      .Property("RenderType", &Camera::RenderType, &Camera::SetRenderType)
      .Property("NearClipPlane", &Camera::NearClipPlane, &Camera::SetNearClipPlane)
      .Property("FarClipPlane", &Camera::FarClipPlane, &Camera::SetFarClipPlane)
      .Property("Rect", &Camera::GetRect, &Camera::SetRect)
      .Property("PixelRect", &Camera::PixelRect)
      .Property("PixelWidth", &Camera::PixelWidth)
      .Property("PixelHeight", &Camera::PixelHeight)
      .Property("Aspect", &Camera::Aspect)
      .Property("TargetTexture", &Camera::TargetTexture, &Camera::SetTargetTexture)
      .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
      .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint)
      .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
      .Method("ViewportPointToRay", &Camera::ViewportPointToRay)
      .Method("ScreenPointToRay", &Camera::ScreenPointToRay)
      .Method("Render", &Camera::Render);
}

}  // namespace

// The Binder lives only for this call. A new group of types needs its own call here, or scripts
// will not see it.
void BindRenderTypes(lua_State* L) {
  Binder binder(L);
  BindAssets(binder);
  BindPropertyBlock(binder);
  BindRenderers(binder);
}

}  // namespace engine::lua

namespace engine {

void AddRenderLuaBindings(lua::LuaBindings& bindings) {
  // Brings in the content bindings as well, so a caller that asks for the render bindings does not
  // add them separately.
  AddContentLuaBindings(bindings);
  // Only the function is handed over; no Lua state is needed at this point.
  bindings.Add("Engine.Render", lua::BindRenderTypes);
}

}  // namespace engine
