#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing {

// A bare TCP listener on 127.0.0.1 (an ephemeral port) that records each request byte for byte
// and answers every one with the same canned response, then closes the connection. Tests use it
// to see exactly what a client put on the wire: request line, headers in arrival order, body.
class RawHttpListener {
 public:
  using Header = std::pair<std::string, std::string>;  // name and value

  // One received request. The body is read by its Content-Length.
  struct Capture {
    std::string raw;  // every byte received, request line to end of body
    std::string requestLine;
    std::vector<Header> headers;
    std::string body;
  };

  static constexpr const char* kDefaultResponse =
      "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";

  explicit RawHttpListener(std::string response = kDefaultResponse);
  ~RawHttpListener();
  RawHttpListener(const RawHttpListener&) = delete;
  RawHttpListener& operator=(const RawHttpListener&) = delete;

  int Port() const { return port_; }
  std::string Url(const std::string& path) const;
  void SetResponse(std::string response);

  // Connections accepted so far, whether or not a whole request arrived on them.
  int ConnectionCount() const;
  std::vector<Capture> Captures() const;
  // The first request's parts; empty before one has arrived.
  std::string Raw() const;
  std::string RequestLine() const;
  std::vector<Header> Headers() const;

 private:
  void AcceptLoop();
  void Serve(int connection);

  int listener_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::string response_;
  int connections_ = 0;
  std::vector<Capture> captures_;
  std::thread thread_;
};

}  // namespace testing
