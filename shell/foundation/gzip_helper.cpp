#include "shell/foundation/gzip_helper.h"

#include <zlib.h>

#include <array>
#include <stdexcept>

namespace Common::Utils {

namespace {

// Window bits that make zlib write and read the gzip wrapper instead of the zlib one.
constexpr int kGzipWindowBits = 15 + 16;

std::runtime_error GzipError(const char* what, const z_stream& stream) {
  return std::runtime_error(std::string(what) + (stream.msg ? std::string(": ") + stream.msg : ""));
}

// Frees the stream's zlib state however the operation ends.
template <int (*End)(z_streamp)>
struct StreamGuard {
  z_stream& stream;
  ~StreamGuard() { End(&stream); }
};

}  // namespace

void GZipHelper::CopyTo(std::istream& src, std::ostream& dest) {
  std::array<char, 4096> buffer;
  while (true) {
    src.read(buffer.data(), buffer.size());
    std::streamsize count = src.gcount();
    if (count == 0) return;
    dest.write(buffer.data(), count);
  }
}

std::vector<std::uint8_t> GZipHelper::CompressString(const std::string& text) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    throw GzipError("cannot start gzip compression", stream);
  }
  StreamGuard<deflateEnd> guard{stream};
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(text.size())));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
    throw GzipError("gzip compression failed", stream);
  out.resize(stream.total_out);
  return out;
}

std::string GZipHelper::DecompressString(const std::vector<std::uint8_t>& data) {
  z_stream stream{};
  if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) {
    throw GzipError("cannot start gzip decompression", stream);
  }
  StreamGuard<inflateEnd> guard{stream};
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  std::string text;
  std::array<char, 4096> buffer;
  while (true) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = static_cast<uInt>(buffer.size());
    int result = inflate(&stream, Z_NO_FLUSH);
    text.append(buffer.data(), buffer.size() - stream.avail_out);
    if (result == Z_STREAM_END) {
      if (stream.avail_in == 0) return text;
      inflateReset(&stream);
    } else if (result == Z_BUF_ERROR ||
               (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)) {
      throw std::runtime_error("gzip data is truncated");
    } else if (result != Z_OK) {
      throw GzipError("not gzip data", stream);
    }
  }
}

}  // namespace Common::Utils
