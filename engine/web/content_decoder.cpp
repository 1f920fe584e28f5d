/*
 * Decodes gzip and deflate bodies with zlib while they arrive in pieces. Start picks the coding,
 * Feed passes each piece through Inflate to the sink, and End tells whether the stream was
 * complete. The calls must come in that order, with one decoder for each answer, since the
 * progress flags are never reset. Without a coding, Feed hands the bytes straight to the sink.
 */
#include "engine/web/content_decoder.h"

#include <zlib.h>

#include <array>
#include <cctype>
#include <vector>

namespace engine {

namespace {

// The size of the output buffer in Inflate, and so the most a sink gets in one call while
// decoding.
constexpr std::size_t kOutputPiece = 16 * 1024;

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The codings a Content-Encoding value names, in lower case, without identity.
std::vector<std::string> Codings(std::string_view value) {
  // Empty items are dropped too: "GZip, , identity" gives just "gzip".
  std::vector<std::string> codings;
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    std::string coding(Trimmed(value.substr(0, comma)));
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold.
    for (char& c : coding) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!coding.empty() && coding != "identity") codings.push_back(std::move(coding));
    value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
  }
  return codings;
}

// Whether two bytes open a zlib stream: the deflate method, and a header check that is a
// multiple of 31. Servers that say "deflate" send raw deflate about as often.
bool IsZlibHeader(unsigned char first, unsigned char second) {
  // For example, 0x78 0x9c passes: the low four bits of 0x78 are 8, the deflate method, and 0x789c
  // is 30876, or 31 times 996.
  return (first & 0x0f) == Z_DEFLATED && ((first << 8) | second) % 31 == 0;
}

}  // namespace

struct ContentDecoder::Stream {
  z_stream z{};
  // Set only after inflateInit2 succeeds, so that the destructor ends only a stream that was
  // started.
  bool open = false;

  ~Stream() {
    if (open) inflateEnd(&z);
  }
};

// Defined here, where Stream is complete, because unique_ptr needs the full type to delete it.
ContentDecoder::ContentDecoder() = default;
ContentDecoder::~ContentDecoder() = default;

Status ContentDecoder::Start(std::string_view contentEncoding) {
  const std::vector<std::string> codings = Codings(contentEncoding);
  if (codings.empty()) return {};
  // A body encoded more than once, such as "deflate, gzip", falls through to the failure below.
  if (codings.size() == 1) {
    name_ = codings.front();
    if (name_ == "gzip" || name_ == "x-gzip") {
      coding_ = Coding::Gzip;
      // 15 is the largest window; adding 16 makes zlib expect a gzip wrapper.
      return Open(15 + 16);
    }
    if (name_ == "deflate") {
      coding_ = Coding::Deflate;  // opened once its first two bytes are in
      return {};
    }
  }
  return Failure("The answer's content encoding '" + std::string(contentEncoding) +
                 "' cannot be decoded");
}

Status ContentDecoder::Open(int windowBits) {
  stream_ = std::make_unique<Stream>();
  if (inflateInit2(&stream_->z, windowBits) != Z_OK) {
    return Failure("The answer's " + name_ + " data cannot be decoded: zlib did not start");
  }
  stream_->open = true;
  return {};
}

Status ContentDecoder::Feed(std::span<const std::uint8_t> data, const Sink& sink) {
  if (!Active()) return sink(data);
  if (data.empty()) return {};
  // Set only for a piece with bytes in it, so that an empty body passes End even when a coding was
  // named.
  begun_ = true;
  if (ended_) return Failure("The answer's " + name_ + " data is followed by other bytes");
  if (!stream_) {
    deflateStart_.append(reinterpret_cast<const char*>(data.data()), data.size());
    // A lone first byte is held back. If no more follows, End fails, because the stream has begun.
    if (deflateStart_.size() < 2) return {};
    const auto* start = reinterpret_cast<const unsigned char*>(deflateStart_.data());
    // 15 reads a zlib wrapper, and a negative value tells zlib that the data is raw deflate.
    if (Status opened = Open(IsZlibHeader(start[0], start[1]) ? 15 : -15); !opened) return opened;
    const std::string buffered = std::move(deflateStart_);
    return Inflate({reinterpret_cast<const std::uint8_t*>(buffered.data()), buffered.size()}, sink);
  }
  return Inflate(data, sink);
}

Status ContentDecoder::Inflate(std::span<const std::uint8_t> data, const Sink& sink) {
  z_stream& z = stream_->z;
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  std::array<std::uint8_t, kOutputPiece> out;
  while (true) {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = out.size() - z.avail_out;
    // Z_BUF_ERROR alone is harmless: it also comes when output filled the buffer exactly and the
    // next round finds nothing left. With input remaining and nothing produced, the loop would
    // never advance, so that counts as damage.
    const bool stuck = status == Z_BUF_ERROR && produced == 0 && z.avail_in > 0;
    if ((status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) || stuck) {
      return Failure("The answer's " + name_ + " data is damaged" +
                     (z.msg ? std::string(": ") + z.msg : std::string()));
    }
    if (produced > 0) {
      if (Status taken = sink({out.data(), produced}); !taken) return taken;
    }
    if (status == Z_STREAM_END) {
      // Set before the check for leftover input, so that bytes in a later piece are refused by
      // Feed as well.
      ended_ = true;
      if (z.avail_in == 0) return {};
      return Failure("The answer's " + name_ + " data is followed by other bytes");
    }
    // The piece is done once zlib has taken all of it and holds no more output.
    if (z.avail_in == 0 && z.avail_out > 0) return {};
  }
}

Status ContentDecoder::End() const {
  // When no coding is active, begun_ stays false and this succeeds.
  if (!begun_ || ended_) return {};
  return Failure("The answer's " + name_ + " data ends before its stream does");
}

}  // namespace engine
