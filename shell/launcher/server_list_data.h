#pragma once

#include <string>
#include <vector>

#include "engine/core/json.h"

namespace Game {

// The gateway's answer. Only the first entry of update_servers is used: it becomes the content
// server's base address.
struct ServerListData {
  std::string update_server;
  std::string version;
  std::vector<std::string> update_servers;
};

ENGINE_JSON_FIELDS(ServerListData, update_server, version, update_servers)

}  // namespace Game
