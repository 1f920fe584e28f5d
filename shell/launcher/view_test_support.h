#pragma once

#include <string>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace Game::test {

// Gives the World the component types of the launcher's UI and the sample application's
// built-in view templates and UI canvas, and sets the device language.
void UseSampleViews(engine::World& world, const std::string& systemLanguage = "English");

// The objects of this name below `root`, awaiting destruction or not.
int CountNamed(const engine::SceneObject& root, const std::string& name);

}  // namespace Game::test
