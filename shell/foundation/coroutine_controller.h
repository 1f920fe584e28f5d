#pragma once

#include "shell/foundation/global_singleton.h"

namespace Common::Utils {

// The host of routines for classes that are not components: routines started here live as
// long as the global object, not as long as some scene.
class CoroutineController : public Common::Template::UGlobalSingleton<CoroutineController> {
  ENGINE_COMPONENT(CoroutineController)
};

}  // namespace Common::Utils
