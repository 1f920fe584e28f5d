#pragma once

#include <memory>

#include "engine/web/web_request.h"

namespace engine {

// A copyable hold on a request: the form in which a request crosses into Lua, whose binding
// copies values into the userdata it owns.
struct WebRequestHandle {
  std::shared_ptr<WebRequest> request;
};

}  // namespace engine
