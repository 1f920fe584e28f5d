#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing {

// An HTTP server on 127.0.0.1 (an ephemeral port) with its own thread, serving from the
// constructor until the destructor. Handlers are found by method and exact path (the query is
// not part of it) and may be added or replaced while it serves; a HEAD without its own handler
// is answered by the GET one without a body, and an unknown path gets 404. It counts requests
// per path and the most that were ever in flight at once (from the request's arrival until its
// answer was written). Every member may be called from any thread.
class LocalHttpServer {
 public:
  using Request = httplib::Request;
  using Response = httplib::Response;
  using Handler = std::function<void(const Request&, Response&)>;

  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  int Port() const { return port_; }
  std::string Url(const std::string& path) const;

  void Get(const std::string& path, Handler handler) { Route("GET", path, std::move(handler)); }
  void Post(const std::string& path, Handler handler) { Route("POST", path, std::move(handler)); }
  void Head(const std::string& path, Handler handler) { Route("HEAD", path, std::move(handler)); }
  void Put(const std::string& path, Handler handler) { Route("PUT", path, std::move(handler)); }

  // Canned GET answers.
  void ServeText(const std::string& path, std::string body, std::string contentType = "text/plain");
  void ServeStatus(const std::string& path, int status, std::string body = {});
  // Answers after `delay`, or as soon as the server stops.
  void ServeDelayed(const std::string& path, std::chrono::milliseconds delay, std::string body);
  // Chunked transfer encoding, so without a Content-Length. With holdAfterFirst the rest waits
  // after the first chunk until Release() (or the server stops).
  void ServeChunked(const std::string& path, std::vector<std::string> chunks,
                    bool holdAfterFirst = false);
  // Declares `declaredLength` bytes, sends only `sent`, then closes the connection.
  void ServeCutShort(const std::string& path, std::string sent, std::size_t declaredLength);

  // Waits inside a handler or content provider until Release() or the server stops.
  void Hold();
  // Lets held answers go on, and those held later as well.
  void Release();
  // Waits inside a handler for `duration`; false when the server stopped first.
  bool Pause(std::chrono::milliseconds duration);

  int RequestCount(const std::string& path) const;
  int InFlight() const;
  int MaxInFlight() const;
  // A copy of the latest request to the path.
  std::optional<Request> LastRequest(const std::string& path) const;

 private:
  void Route(const std::string& method, const std::string& path, Handler handler);
  void Dispatch(const Request& request, Response& response);
  Handler FindHandler(const std::string& method, const std::string& path) const;
  void Begin();
  void End();

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool released_ = false;
  bool stopping_ = false;
  std::map<std::pair<std::string, std::string>, Handler> handlers_;  // by method and path
  std::map<std::string, int> counts_;
  std::map<std::string, Request> lastRequests_;
  int inFlight_ = 0;
  int maxInFlight_ = 0;
};

}  // namespace testing
