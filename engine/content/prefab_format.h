#pragma once

#include <string>

#include "engine/core/expected.h"
#include "engine/core/json.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {

// The JSON form of a scene-object tree, used by prefab and scene content:
//   {"name", "tag", "layer", "active", "id", "components": [{"type", "id", "fields"}, ...],
//    "children": [...]}
// The transform is the first component. Field values follow their kind: scalars and texts as
// JSON scalars, vectors, quaternions, colours and rects ([x, y, width, height]) as arrays of
// numbers, text lists as arrays, object references as {"ref": id} of an object or component
// of the same tree, or null. Keys a reader does not know are ignored and missing ones keep
// their defaults, so content may be newer than the code reading it.
class PrefabFormat {
 public:
  // Ids are numbered depth-first from 1: an object, its components, then its children.
  // References to objects outside the tree are written as null.
  static Json Write(const SceneObject& root);

  // Builds the tree as an inert template (no moment runs). On any fault (a malformed shape, an
  // unknown component type, a value of the wrong kind, a reference to a missing id) nothing is
  // left behind and the Error says what and where.
  static Expected<Ref<SceneObject>> ReadTemplate(const Json& json);
  // The same, built into the active scene with its original names; the moments run once the
  // whole tree exists.
  static Expected<Ref<SceneObject>> ReadLive(const Json& json);
  // A scene file, {"roots": [tree, ...]}: every tree is checked before any goes live, then they
  // go live in order.
  static Status ReadScene(const Json& json);
};

}  // namespace engine
