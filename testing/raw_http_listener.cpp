/*
 * Serves one connection at a time on a background thread: accept, read up to the blank line, parse
 * the headers, read the body they declare, store the capture, send the canned response. The mutex
 * guards the response, the connection count and the captures, which the test's thread shares with
 * that loop; socket reads and writes happen outside it. Destruction joins the thread, so it waits
 * for a connection still being served.
 */
#include "testing/raw_http_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace testing {

namespace {

// 8 MiB, for the request line, headers and body together.
constexpr std::size_t kMaxRequestBytes = 8 << 20;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char may hold.
std::string Lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Reads more bytes into `received`; false once the peer is gone or too much arrived.
bool ReadMore(int connection, std::string& received) {
  char buffer[4096];
  ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
  // recv gives 0 when the peer has closed and -1 on an error or when the receive timeout runs out.
  // A chunk that would pass the limit is dropped whole, not cut to fit.
  if (count <= 0 || received.size() + static_cast<std::size_t>(count) > kMaxRequestBytes) {
    return false;
  }
  received.append(buffer, static_cast<std::size_t>(count));
  return true;
}

// Keeps arrival order, duplicates and the case of names; a line without a colon is skipped. "Host:
// a\r\nX:" gives ("Host", "a") and ("X", "").
std::vector<RawHttpListener::Header> ParseHeaders(std::string_view block) {
  std::vector<RawHttpListener::Header> headers;
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t end = block.find("\r\n", start);
    if (end == std::string_view::npos) end = block.size();
    std::string_view line = block.substr(start, end - start);
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::size_t valueStart = line.find_first_not_of(' ', colon + 1);
      std::string_view value =
          valueStart == std::string_view::npos ? std::string_view() : line.substr(valueStart);
      headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    start = end + 2;
  }
  return headers;
}

// The first matching header counts, whatever its case. Without one the length is 0, as it is for a
// value such as "abc".
std::size_t ContentLength(const std::vector<RawHttpListener::Header>& headers) {
  for (const auto& header : headers) {
    if (Lowercase(header.first) == "content-length") {
      return static_cast<std::size_t>(std::strtoull(header.second.c_str(), nullptr, 10));
    }
  }
  return 0;
}

void SendAll(int connection, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // connection into an error return; the default SIGPIPE would end the whole test process.
    ssize_t count = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) return;
    sent += static_cast<std::size_t>(count);
  }
}

}  // namespace

RawHttpListener::RawHttpListener(std::string response) : response_(std::move(response)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // The destructor does not run when the constructor throws, so the socket is closed here.
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("RawHttpListener cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // Started last, once the socket listens and port_ is set.
  thread_ = std::thread([this] { AcceptLoop(); });
}

RawHttpListener::~RawHttpListener() {
  // Shutting the listening socket down wakes the blocked accept.
  ::shutdown(listener_, SHUT_RDWR);
  // The join comes before the close, or the descriptor's number could be reused while the thread
  // still accepts on it.
  thread_.join();
  ::close(listener_);
}

std::string RawHttpListener::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Applies to the next request recorded, even on a connection that is already open.
void RawHttpListener::SetResponse(std::string response) {
  std::lock_guard lock(mutex_);
  response_ = std::move(response);
}

int RawHttpListener::ConnectionCount() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

std::vector<RawHttpListener::Capture> RawHttpListener::Captures() const {
  std::lock_guard lock(mutex_);
  return captures_;
}

std::string RawHttpListener::Raw() const {
  std::lock_guard lock(mutex_);
  return captures_.empty() ? std::string() : captures_.front().raw;
}

std::string RawHttpListener::RequestLine() const {
  std::lock_guard lock(mutex_);
  return captures_.empty() ? std::string() : captures_.front().requestLine;
}

std::vector<RawHttpListener::Header> RawHttpListener::Headers() const {
  std::lock_guard lock(mutex_);
  return captures_.empty() ? std::vector<Header>() : captures_.front().headers;
}

void RawHttpListener::AcceptLoop() {
  while (true) {
    int connection = ::accept(listener_, nullptr, nullptr);
    // The destructor's shutdown arrives here as a failed accept and ends the thread.
    if (connection < 0) return;
    {
      std::lock_guard lock(mutex_);
      ++connections_;
    }
    // A client that connects and never speaks must not hold the listener forever.
    timeval timeout{5, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    Serve(connection);
    ::close(connection);
  }
}

// A connection that ends before the blank line leaves no capture and gets no answer. One that ends
// inside the body is recorded with what arrived and still answered.
void RawHttpListener::Serve(int connection) {
  std::string received;
  std::size_t headerEnd;
  while ((headerEnd = received.find("\r\n\r\n")) == std::string::npos) {
    if (!ReadMore(connection, received)) return;
  }
  Capture capture;
  std::size_t lineEnd = received.find("\r\n");
  capture.requestLine = received.substr(0, lineEnd);
  // For "GET / HTTP/1.1\r\nA: b\r\n\r\n" lineEnd is 14 and headerEnd 20, so the block is the 4
  // bytes from 16, "A: b", and the body starts at 24.
  capture.headers =
      ParseHeaders(std::string_view(received).substr(lineEnd + 2, headerEnd - lineEnd - 2));
  const std::size_t bodyStart = headerEnd + 4;
  const std::size_t bodyLength = ContentLength(capture.headers);
  while (received.size() < bodyStart + bodyLength) {
    if (!ReadMore(connection, received)) break;
  }
  capture.body = received.substr(bodyStart, bodyLength);
  // Moved last, since the other parts are cut from it.
  capture.raw = std::move(received);
  std::string response;
  {
    std::lock_guard lock(mutex_);
    // Stored before the response goes out, so a client that has its answer finds its request in
    // Captures().
    captures_.push_back(std::move(capture));
    response = response_;
  }
  SendAll(connection, response);
  ::shutdown(connection, SHUT_WR);
}

}  // namespace testing
