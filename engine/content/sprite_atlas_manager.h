#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class SpriteAtlas;

// The late binding of sprite atlases (a World service): whoever needs an atlas that is not
// loaded names it by tag and raises a request; every subscriber is asked in subscription order
// and may answer by handing the atlas to the request's callback, as often as it likes.
class SpriteAtlasManager {
 public:
  using Answer = std::function<void(std::shared_ptr<SpriteAtlas>)>;
  using Handler = std::function<void(const std::string& tag, const Answer& answer)>;

  // Each call adds one subscription, the same handler again included.
  std::uint64_t Subscribe(Handler handler);
  void Unsubscribe(std::uint64_t id);
  std::size_t SubscriberCount() const { return handlers_.size(); }

  // Asks every subscriber; false when nobody listens. A handler that throws stops the request
  // and the exception reaches the caller.
  bool RequestAtlas(const std::string& tag, const Answer& answer);

 private:
  std::vector<std::pair<std::uint64_t, Handler>> handlers_;
  std::uint64_t nextId_ = 1;
};

}  // namespace engine
