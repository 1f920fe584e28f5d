/*
 * Serves a gateway and a content tree to the client from one local port. Start binds, logs the
 * address and hands listening to a thread; each request then goes through Answer, which builds the
 * normal reply, lets an injected failure change or withhold it, and reports one log line. Handlers
 * run on several threads, so the failure counters, the log and the stopping flag are guarded by
 * one mutex. Stop wakes stalled requests before it joins the thread.
 */
#include "app/dev_server.h"

#include <utility>

#include "engine/core/file_io.h"
#include "engine/core/path_safety.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGatewayPath = "/update_addr";

// Served when the content tree holds no privacy texts of its own.
const std::pair<const char*, const char*> kPrivacyTexts[] = {
    {"policy_1.html",
     "<html><body><h1>Privacy policy</h1><p>The privacy policy of the local dev server's "
     "application.</p></body></html>\n"},
    {"policy_2.html",
     "<html><body><h1>User agreement</h1><p>The user agreement of the local dev server's "
     "application.</p></body></html>\n"},
};

// Only the last extension counts: catalog_1000.hash is plain text, and a .bundle falls through to
// plain bytes.
std::string ContentTypeOf(const fs::path& name) {
  const std::string extension = name.extension().string();
  if (extension == ".json") return "application/json";
  if (extension == ".html") return "text/html";
  if (extension == ".txt" || extension == ".hash") return "text/plain";
  return "application/octet-stream";
}

// The name below the tree that a request path names; none for a path that could leave it.
std::optional<std::string> RelativeName(const std::string& path) {
  if (path.size() < 2 || path[0] != '/') return std::nullopt;
  // Only the leading slash is removed; a ".." stays in the name and is left to the folder check in
  // AnswerContent.
  std::string name = path.substr(1);
  if (name.find('\0') != std::string::npos || name.find('\\') != std::string::npos) {
    return std::nullopt;
  }
  return name;
}

std::optional<std::string> BuiltInPrivacyText(const std::string& name) {
  for (const auto& [fileName, text] : kPrivacyTexts) {
    if (name == fileName) return std::string(text);
  }
  return std::nullopt;
}

std::string Bytes(std::size_t count) { return std::to_string(count) + " bytes"; }

}  // namespace

DevServer::DevServer(DevServerOptions options, RequestLog log)
    : options_(std::move(options)), log_(std::move(log)) {
  // Stalled answers hold their threads; the others must still be served.
  server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // The library's default also shares the port with a second server (SO_REUSEPORT), which
  // would then take some of the requests: a port in use must be refused instead.
  server_.set_socket_options([](socket_t socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    Answer(request, response);
  });
}

DevServer::~DevServer() { Stop(); }

engine::Status DevServer::Start() {
  // Both ways of binding end in one value: the port in use, or a number not above zero on failure.
  port_ = options_.port == 0
              ? server_.bind_to_any_port("127.0.0.1")
              : (server_.bind_to_port("127.0.0.1", options_.port) ? options_.port : -1);
  if (port_ <= 0) {
    return engine::Failure("cannot listen on 127.0.0.1 port " + std::to_string(options_.port));
  }
  {
    // Logged before the serving thread exists, so no request can get its line in ahead of the
    // address.
    std::lock_guard lock(mutex_);
    if (log_) log_(Address());
  }
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  return {};
}

void DevServer::Stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so a stalled request cannot check the flag and then miss the wake-up
    // that follows.
    stopping_ = true;
  }
  stopped_.notify_all();
  server_.stop();
  // The thread waits for its running handlers, so stalled ones must have been woken by now. After
  // an explicit Stop the destructor calls it again, and the thread is then no longer joinable.
  if (thread_.joinable()) thread_.join();
}

std::string DevServer::Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

void DevServer::Answer(const httplib::Request& request, httplib::Response& response) {
  // Without a gateway key this path is looked up in the content tree like the others.
  std::string outcome = request.path == kGatewayPath && options_.gatewayKey
                            ? AnswerGateway(request, response)
                            : AnswerContent(request.path, response);
  // The failure is applied after the normal answer is built, because a cut answer needs the real
  // body and its type.
  if (std::optional<InjectedFailure::Mode> mode = TakeFailure(request.path)) {
    if (*mode == InjectedFailure::Mode::Stall) {
      // Report locks the mutex itself, so it has to run before the lock below is taken. The wait
      // releases the mutex, so other requests go on meanwhile.
      Report(request, "stalled (injected)");
      std::unique_lock lock(mutex_);
      stopped_.wait(lock, [this] { return stopping_; });
      return;
    }
    outcome = Fail(*mode, request.path, response) + " (injected)";
  }
  Report(request, outcome);
}

std::optional<InjectedFailure::Mode> DevServer::TakeFailure(const std::string& path) {
  std::lock_guard lock(mutex_);
  for (InjectedFailure& failure : options_.failures) {
    // A spent entry is skipped, so a later one for the same path can take over. A count of 2 fails
    // two requests; a negative count is not reduced and fails them all.
    if (failure.path != path || failure.count == 0) continue;
    if (failure.count > 0) --failure.count;
    return failure.mode;
  }
  return std::nullopt;
}

std::string DevServer::Fail(InjectedFailure::Mode mode, const std::string& path,
                            httplib::Response& response) {
  if (mode == InjectedFailure::Mode::Cut) {
    const std::string body = std::move(response.body);
    const std::string type = response.get_header_value("Content-Type");
    response.body.clear();
    // Half the body, rounded down: of 101 bytes, 50 are sent while the full length is still
    // announced, so the client can tell that the answer is short.
    const std::size_t sent = body.size() / 2;
    response.set_content_provider(body.size(), type,
                                  [body, sent](std::size_t, std::size_t, httplib::DataSink& sink) {
                                    sink.write(body.data(), sent);
                                    return false;  // the server then drops the connection
                                  });
    return std::to_string(response.status) + ", cut after " + std::to_string(sent) + " of " +
           Bytes(body.size());
  }
  response.status = mode == InjectedFailure::Mode::Status404 ? 404 : 500;
  response.set_content("injected failure of " + path + "\n", "text/plain");
  return std::to_string(response.status);
}

std::string DevServer::AnswerGateway(const httplib::Request& request, httplib::Response& response) {
  auto parameters = ReadGatewayParameters(QueryValue(request.target, "data"), *options_.gatewayKey);
  if (!parameters) {
    response.status = 400;
    response.set_content(parameters.error().message + "\n", "text/plain");
    return "400, " + parameters.error().message;
  }
  std::vector<std::string> servers;
  if (!options_.emptyServerList) {
    // An empty list, when asked for, wins over any content URLs; otherwise the URLs given are
    // used, or this server's own address.
    servers =
        options_.contentUrls.empty() ? std::vector<std::string>{Address()} : options_.contentUrls;
  }
  response.set_content(GatewayAnswer(servers, *options_.gatewayKey), "text/plain");
  return "200, " + Bytes(response.body.size()) + "; parameters " + *parameters + " clientv " +
         request.get_header_value("clientv") + "; " + std::to_string(servers.size()) +
         " content server(s)";
}

std::string DevServer::AnswerContent(const std::string& path, httplib::Response& response) {
  // 404 stands until a body is found, so the early returns need not set it.
  response.status = 404;
  std::optional<std::string> name = RelativeName(path);
  // Without a content root even the built-in privacy texts are not served.
  if (!options_.contentRoot || !name) return "404";
  const fs::path file = *options_.contentRoot / *name;
  if (!engine::ResolvesInsideFolder(*options_.contentRoot, file)) return "404, outside the tree";
  std::optional<std::string> body;
  std::error_code failed;
  if (fs::is_regular_file(file, failed)) {
    auto bytes = engine::ReadWholeFile(file);
    if (!bytes) {
      response.status = 500;
      return "500, " + bytes.error().message;
    }
    body = std::move(*bytes);
  } else {
    // Reached only when the tree has no such file, so a tree's own privacy text comes first.
    body = BuiltInPrivacyText(*name);
  }
  if (!body) return "404";
  response.status = 200;
  response.set_content(std::move(*body), ContentTypeOf(file));
  // The body has been moved into the response, so its size is read from there.
  return "200, " + Bytes(response.body.size());
}

void DevServer::Report(const httplib::Request& request, const std::string& outcome) {
  // Keeps the log callback to one thread at a time; the callback must not call back into code that
  // takes this mutex.
  std::lock_guard lock(mutex_);
  if (log_) log_(request.method + " " + request.target + " -> " + outcome);
}

}  // namespace tarnwick
