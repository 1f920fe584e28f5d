#include "engine/content/sprite_atlas_manager.h"

#include <algorithm>

namespace engine {

std::uint64_t SpriteAtlasManager::Subscribe(Handler handler) {
  const std::uint64_t id = nextId_++;
  handlers_.emplace_back(id, std::move(handler));
  return id;
}

void SpriteAtlasManager::Unsubscribe(std::uint64_t id) {
  std::erase_if(handlers_, [id](const auto& entry) { return entry.first == id; });
}

bool SpriteAtlasManager::RequestAtlas(const std::string& tag, const Answer& answer) {
  // A copy: a handler may subscribe or unsubscribe while it is asked.
  const auto handlers = handlers_;
  for (const auto& [id, handler] : handlers) handler(tag, answer);
  return !handlers.empty();
}

}  // namespace engine
