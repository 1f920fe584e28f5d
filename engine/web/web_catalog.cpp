#include "engine/web/web_catalog.h"

#include "engine/content/content_catalog.h"
#include "engine/core/world.h"
#include "engine/web/web_client.h"

namespace engine {

void ConnectContentCatalog(World& world) {
  world.Service<WebClient>();
  world.Service<ContentCatalog>().SetWebFetch([&world](const std::string& url, auto done) {
    // Looked up on each fetch: the client may already be gone while the World shuts down.
    WebClient* client = world.FindService<WebClient>();
    if (!client) {
      done(Failure("No web client to fetch " + url));
      return;
    }
    auto request = WebRequest::Get(url);
    request->OnCompleted([done = std::move(done)](WebRequest& finished) {
      if (finished.Result() != WebRequestResult::Success) {
        done(Failure(finished.Error()));
        return;
      }
      done(finished.DownloadHandlerAs<MemoryDownloadHandler>()->TakeBytes());
    });
    client->Start(request);
  });
}

}  // namespace engine
