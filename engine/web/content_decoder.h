#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/expected.h"

namespace engine {

// Undoes an answer's Content-Encoding for a caller that asked for one: gzip ("x-gzip" too) and
// deflate (zlib-wrapped or raw). The stream is checked to its end, so that an answer cut short or
// followed by other bytes fails instead of passing for a shorter body; libcurl's own decoding
// takes either for a whole answer.
class ContentDecoder {
 public:
  // Takes a decoded piece; a failure stops the decoding with it.
  using Sink = std::function<Status(std::span<const std::uint8_t>)>;

  ContentDecoder();
  ~ContentDecoder();
  ContentDecoder(const ContentDecoder&) = delete;
  ContentDecoder& operator=(const ContentDecoder&) = delete;

  // Takes the answer's Content-Encoding value (its fields joined with ", "). Identity needs no
  // decoding; a coding that is not decoded here is refused.
  Status Start(std::string_view contentEncoding);
  bool Active() const { return coding_ != Coding::None; }

  // Decodes the next piece of the body and gives `sink` what it yields (the piece itself when
  // nothing is to be decoded). Fails when the bytes are not of the coding or come after the
  // stream's end, or with the sink's failure.
  Status Feed(std::span<const std::uint8_t> data, const Sink& sink);
  // Once the body is over: fails when the stream had begun and not ended.
  Status End() const;

 private:
  enum class Coding { None, Gzip, Deflate };

  Status Open(int windowBits);
  Status Inflate(std::span<const std::uint8_t> data, const Sink& sink);

  struct Stream;
  std::unique_ptr<Stream> stream_;
  Coding coding_ = Coding::None;
  std::string name_;          // the coding as the answer wrote it, for error texts
  std::string deflateStart_;  // a raw or zlib deflate is told apart by its first two bytes
  bool begun_ = false;
  bool ended_ = false;
};

}  // namespace engine
