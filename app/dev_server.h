#pragma once

#include <httplib.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/dev_server_failure.h"
#include "app/dev_server_gateway.h"
#include "engine/core/expected.h"

namespace tarnwick {

struct DevServerOptions {
  // The content server's tree (OUT/cdn of tarnwick-pack); none: no content role.
  std::optional<std::filesystem::path> contentRoot;
  // The gateway's key material; none: no gateway role.
  std::optional<GatewayKey> gatewayKey;
  // The content servers the gateway names; empty: the server's own address.
  std::vector<std::string> contentUrls;
  // The gateway answers an empty server list.
  bool emptyServerList = false;
  int port = 0;  // 0: an ephemeral port
  std::vector<InjectedFailure> failures;
};

// A local server on 127.0.0.1 playing the two roles the launcher talks to. The gateway
// ("/update_addr") decrypts the "data" parameter, checks its parameters and answers with the
// encrypted server list. The content server answers a GET or HEAD of "/<path>" with the file
// below the content root (with Content-Length), and the two privacy texts with its own when the
// tree has none; no path leaves the tree. The log's first line is the server's address; each
// request follows as one line, from the server's threads one at a time.
class DevServer {
 public:
  using RequestLog = std::function<void(const std::string& line)>;

  DevServer(DevServerOptions options, RequestLog log);
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // Binds the port, logs the address and starts serving on a thread of its own.
  engine::Status Start();
  // Stops serving; stalled answers end at once.
  void Stop();

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string Address() const;

 private:
  void Answer(const httplib::Request& request, httplib::Response& response);
  // The injected failure for the path that takes this request, counting it down.
  std::optional<InjectedFailure::Mode> TakeFailure(const std::string& path);
  std::string Fail(InjectedFailure::Mode mode, const std::string& path,
                   httplib::Response& response);
  std::string AnswerGateway(const httplib::Request& request, httplib::Response& response);
  std::string AnswerContent(const std::string& path, httplib::Response& response);
  void Report(const httplib::Request& request, const std::string& outcome);

  DevServerOptions options_;
  RequestLog log_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
};

}  // namespace tarnwick
