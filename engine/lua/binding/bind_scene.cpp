#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "engine/core/scene_operation.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/lua/binding/bind_engine.h"
#include "engine/lua/binding/binder.h"

namespace engine::lua {

namespace {

void BindObject(Binder& binder) {
  binder.Class<Object>("Engine.Object")
      .Property(
          "Name", [](const Object& object) { return object.Name(); },
          [](Object& object, std::string name) { object.SetName(std::move(name)); })
      .Property("InstanceId", &Object::InstanceId)
      // At the end of the frame, as the engine destroys everything.
      .StaticMethod("Destroy", [](Object& object) { World::Current().Destroy(object); });
}

void BindSceneObject(Binder& binder) {
  binder.Class<SceneObject, Object>("Engine.SceneObject")
      .StaticMethod("Create", [] { return SceneObject::Create(); })
      .StaticMethod("Create", [](std::string name) { return SceneObject::Create(std::move(name)); })
      .StaticMethod("Find", [](std::string_view name) { return SceneObject::Find(name); })
      .Property(
          "Tag", [](const SceneObject& object) { return object.Tag(); },
          [](SceneObject& object, std::string tag) { object.SetTag(std::move(tag)); })
      .Property("Layer", &SceneObject::Layer, &SceneObject::SetLayer)
      .Property("ActiveSelf", &SceneObject::ActiveSelf)
      .Property("ActiveInHierarchy", &SceneObject::ActiveInHierarchy)
      .Method("SetActive", &SceneObject::SetActive)
      .Method("GetTransform", &SceneObject::GetTransform)
      .Method("GetComponent",
              [](const SceneObject& object, std::string_view typeName) {
                return object.GetComponent(typeName);
              })
      // Types the World's component factory knows; a rect transform replaces the transform.
      .Method("AddComponent", [](SceneObject& object, std::string_view typeName) {
        return object.AddComponent(typeName);
      });
}

void BindComponents(Binder& binder) {
  binder.Class<Component, Object>("Engine.Component")
      .Method("GetSceneObject", &Component::GetSceneObject)
      .Method("GetTransform", &Component::GetTransform);
  binder.Class<Behaviour, Component>("Engine.Behaviour")
      .Property("Enabled", &Behaviour::Enabled, &Behaviour::SetEnabled);
}

void BindTransform(Binder& binder) {
  binder.Class<Transform, Component>("Engine.Transform")
      .Property("Position", &Transform::Position, &Transform::SetPosition)
      .Property("LocalPosition", &Transform::LocalPosition, &Transform::SetLocalPosition)
      .Property("Rotation", &Transform::Rotation, &Transform::SetRotation)
      .Property("EulerAngles", &Transform::EulerAngles, &Transform::SetEulerAngles)
      .Property("LocalScale", &Transform::LocalScale, &Transform::SetLocalScale)
      .Property("Parent", &Transform::GetParent,
                [](Transform& self, Transform* parent) { self.SetParent(parent); })
      .Property("ChildCount", &Transform::ChildCount)
      .Method("SetParent",
              [](Transform& self, Transform* parent) { return self.SetParent(parent); })
      .Method("SetParent", &Transform::SetParent)
      .Method("GetChild", &Transform::GetChild)
      .Method("Find", &Transform::Find);
}

void BindSceneOperation(Binder& binder) {
  binder.ValueClass<SceneOperation>("Engine.SceneOperation")
      .Method("IsValid", &SceneOperation::IsValid)
      .Property("IsDone", &SceneOperation::IsDone)
      .Property("Progress", &SceneOperation::Progress);
}

}  // namespace

void BindSceneTypes(lua_State* L) {
  Binder binder(L);
  BindObject(binder);
  BindSceneObject(binder);
  BindComponents(binder);
  BindTransform(binder);
  BindSceneOperation(binder);
}

}  // namespace engine::lua
