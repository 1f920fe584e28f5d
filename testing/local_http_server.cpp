#include "testing/local_http_server.h"

#include <stdexcept>

namespace testing {

namespace {

constexpr auto kStartBound = std::chrono::seconds(10);

}  // namespace

LocalHttpServer::LocalHttpServer() {
  // Every method reaches Dispatch, which looks the handler up in this server's own table.
  auto dispatch = [this](const Request& request, Response& response) {
    Dispatch(request, response);
  };
  server_.Get(".*", dispatch);
  server_.Post(".*", dispatch);
  server_.Put(".*", dispatch);
  server_.Delete(".*", dispatch);
  server_.set_pre_routing_handler([this](const Request&, Response&) {
    Begin();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // The logger runs once the answer is written, even when writing it failed.
  server_.set_logger([this](const Request&, const Response&) { End(); });
  // Idle kept-alive connections would otherwise hold the destructor for seconds.
  server_.set_keep_alive_timeout(1);
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("LocalHttpServer cannot listen on 127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() does nothing before the server runs, so the destructor needs it running.
  auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (!server_.is_running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("LocalHttpServer did not start");
    }
    std::this_thread::yield();
  }
}

LocalHttpServer::~LocalHttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  server_.stop();
  thread_.join();
}

std::string LocalHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LocalHttpServer::Route(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[{method, path}] = std::move(handler);
}

void LocalHttpServer::ServeText(const std::string& path, std::string body,
                                std::string contentType) {
  Get(path, [body = std::move(body), contentType = std::move(contentType)](
                const Request&, Response& response) { response.set_content(body, contentType); });
}

void LocalHttpServer::ServeStatus(const std::string& path, int status, std::string body) {
  Get(path, [status, body = std::move(body)](const Request&, Response& response) {
    response.status = status;
    if (!body.empty()) response.set_content(body, "text/plain");
  });
}

void LocalHttpServer::ServeDelayed(const std::string& path, std::chrono::milliseconds delay,
                                   std::string body) {
  Get(path, [this, delay, body = std::move(body)](const Request&, Response& response) {
    Pause(delay);
    response.set_content(body, "text/plain");
  });
}

void LocalHttpServer::ServeChunked(const std::string& path, std::vector<std::string> chunks,
                                   bool holdAfterFirst) {
  Get(path, [this, chunks = std::move(chunks), holdAfterFirst](const Request&, Response& response) {
    response.set_chunked_content_provider(
        "application/octet-stream",
        [this, chunks, holdAfterFirst](std::size_t, httplib::DataSink& sink) {
          for (std::size_t i = 0; i < chunks.size(); ++i) {
            if (i == 1 && holdAfterFirst) Hold();
            if (!sink.write(chunks[i].data(), chunks[i].size())) return false;
          }
          sink.done();
          return true;
        });
  });
}

void LocalHttpServer::ServeCutShort(const std::string& path, std::string sent,
                                    std::size_t declaredLength) {
  Get(path, [sent = std::move(sent), declaredLength](const Request&, Response& response) {
    response.set_content_provider(
        declaredLength, "application/octet-stream",
        [sent](std::size_t, std::size_t, httplib::DataSink& sink) {
          sink.write(sent.data(), sent.size());
          return false;  // a failed provider makes the server drop the connection
        });
  });
}

void LocalHttpServer::Release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  wake_.notify_all();
}

bool LocalHttpServer::Pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, duration, [this] { return stopping_; });
}

void LocalHttpServer::Hold() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return released_ || stopping_; });
}

int LocalHttpServer::RequestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = counts_.find(path);
  return found == counts_.end() ? 0 : found->second;
}

int LocalHttpServer::InFlight() const {
  std::lock_guard lock(mutex_);
  return inFlight_;
}

int LocalHttpServer::MaxInFlight() const {
  std::lock_guard lock(mutex_);
  return maxInFlight_;
}

std::optional<LocalHttpServer::Request> LocalHttpServer::LastRequest(
    const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = lastRequests_.find(path);
  if (found == lastRequests_.end()) return std::nullopt;
  return found->second;
}

void LocalHttpServer::Dispatch(const Request& request, Response& response) {
  {
    std::lock_guard lock(mutex_);
    ++counts_[request.path];
    lastRequests_[request.path] = request;
  }
  Handler handler = FindHandler(request.method, request.path);
  if (!handler && request.method == "HEAD") handler = FindHandler("GET", request.path);
  if (!handler) {
    response.status = 404;
    return;
  }
  handler(request, response);
}

LocalHttpServer::Handler LocalHttpServer::FindHandler(const std::string& method,
                                                      const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = handlers_.find({method, path});
  return found == handlers_.end() ? Handler() : found->second;
}

void LocalHttpServer::Begin() {
  std::lock_guard lock(mutex_);
  maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
}

void LocalHttpServer::End() {
  std::lock_guard lock(mutex_);
  --inFlight_;
}

}  // namespace testing
