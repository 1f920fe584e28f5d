#include "engine/content/plain_zip.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "engine/content/crc.h"
#include "engine/core/dictionary.h"

namespace engine {

namespace {

constexpr std::size_t kEndSize = 22;
constexpr std::size_t kEnd64LocatorSize = 20;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
// libzip looks for the end record in this many bytes at the end of the archive.
constexpr std::size_t kEndSearchSize = 65535 + kEndSize + kEnd64LocatorSize;
constexpr const char* kEndMagic = "PK\5\6";
constexpr const char* kEnd64LocatorMagic = "PK\6\7";
constexpr const char* kCentralMagic = "PK\1\2";
constexpr const char* kLocalMagic = "PK\3\4";
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// Deflate option bits and the UTF-8 name bit; any other (encryption, data descriptor, ...) is
// not plain.
constexpr std::uint16_t kPlainFlags = 0x0806;
constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;
// No deflate stream gives more than this many bytes per byte; an entry claiming more is not
// trusted with an allocation of its claimed size up front.
constexpr std::uint64_t kDeflateMaxRatio = 1032;
// zlib's fast decoding needs room for its longest match beyond what it writes.
constexpr std::size_t kInflateSpare = 258;
// Entries up to this size inflate on the stack.
constexpr std::size_t kSmallEntry = 4096;

class Reader {
 public:
  Reader(std::span<const std::uint8_t> bytes, std::size_t at) : bytes_(bytes), at_(at) {}

  bool Has(std::size_t count) const { return at_ <= bytes_.size() && bytes_.size() - at_ >= count; }
  bool Magic(const char* magic) {
    const bool matches = Has(4) && std::memcmp(bytes_.data() + at_, magic, 4) == 0;
    at_ += 4;
    return matches;
  }
  std::uint16_t U16() {
    const std::uint16_t value = static_cast<std::uint16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
    at_ += 2;
    return value;
  }
  std::uint32_t U32() {
    const std::uint32_t low = U16();
    return low | (static_cast<std::uint32_t>(U16()) << 16);
  }
  std::string_view Text(std::size_t count) {
    std::string_view text(reinterpret_cast<const char*>(bytes_.data() + at_), count);
    at_ += count;
    return text;
  }
  std::size_t At() const { return at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_;
};

// The fields a local header must repeat from its central entry.
struct Header {
  std::uint16_t versionNeeded = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;
};

// From the version-needed field on; both header kinds lay these out alike.
Header ReadHeader(Reader& reader) {
  Header header;
  header.versionNeeded = reader.U16();
  header.flags = reader.U16();
  header.method = reader.U16();
  header.time = reader.U16();
  header.date = reader.U16();
  header.crc = reader.U32();
  header.compressedSize = reader.U32();
  header.size = reader.U32();
  header.nameLength = reader.U16();
  header.extraLength = reader.U16();
  return header;
}

bool IsPlainName(std::string_view name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool IsPlainHeader(const Header& header) {
  if ((header.flags & ~kPlainFlags) != 0 || header.extraLength != 0) return false;
  if (header.method == kStored) return header.compressedSize == header.size;
  return header.method == kDeflated && header.compressedSize != kZip64Marker &&
         header.size != kZip64Marker &&
         header.size <= std::uint64_t{header.compressedSize} * kDeflateMaxRatio;
}

// Where the end record starts, when it is the only one libzip could find.
std::optional<std::size_t> FindOnlyEndRecord(std::span<const std::uint8_t> archive) {
  if (archive.size() < kEndSize) return std::nullopt;
  const std::size_t end = archive.size() - kEndSize;
  const auto searched = archive.last(std::min(archive.size(), kEndSearchSize));
  const auto first = std::search(searched.begin(), searched.end(), kEndMagic, kEndMagic + 4);
  if (first == searched.end() || archive.data() + end != &*first) return std::nullopt;
  if (end >= kEnd64LocatorSize &&
      std::memcmp(archive.data() + end - kEnd64LocatorSize, kEnd64LocatorMagic, 4) == 0) {
    return std::nullopt;
  }
  return end;
}

// One raw inflate state per thread, reset for each entry instead of made and freed each time.
class Inflater {
 public:
  Inflater() : ready_(inflateInit2(&stream_, -MAX_WBITS) == Z_OK) {}
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  z_stream* Reset() { return ready_ && inflateReset(&stream_) == Z_OK ? &stream_ : nullptr; }

 private:
  z_stream stream_{};
  bool ready_;
};

// Whether the data is one whole deflate stream of exactly `size` bytes, inflated into `out`,
// which has room to spare, so a longer stream is told apart.
bool InflateExactly(std::span<const std::uint8_t> data, std::span<std::uint8_t> out,
                    std::uint32_t size) {
  thread_local Inflater inflater;
  z_stream* stream = inflater.Reset();
  if (!stream) return false;
  stream->next_in = const_cast<Bytef*>(data.data());
  stream->avail_in = static_cast<uInt>(data.size());
  stream->next_out = out.data();
  stream->avail_out =
      static_cast<uInt>(std::min<std::uint64_t>(out.size(), std::numeric_limits<uInt>::max()));
  const int status = inflate(stream, Z_FINISH);
  return status == Z_STREAM_END && stream->avail_in == 0 && stream->total_out == size;
}

bool LocalHeaderRepeats(std::span<const std::uint8_t> archive, const Header& central,
                        std::string_view name, std::size_t offset, std::size_t directoryOffset,
                        PlainZipEntry& entry) {
  Reader local(archive, offset);
  if (!local.Has(kLocalSize) || !local.Magic(kLocalMagic)) return false;
  const Header header = ReadHeader(local);
  if (header.versionNeeded > central.versionNeeded || header.flags != central.flags ||
      header.method != central.method || header.time != central.time ||
      header.date != central.date || header.crc != central.crc ||
      header.compressedSize != central.compressedSize || header.size != central.size ||
      header.nameLength != central.nameLength || header.extraLength != 0) {
    return false;
  }
  const std::size_t dataOffset = offset + kLocalSize + name.size();
  if (dataOffset > directoryOffset || directoryOffset - dataOffset < header.compressedSize) {
    return false;
  }
  if (local.Text(name.size()) != name) return false;
  entry = {name, header.method, header.crc, header.compressedSize, header.size, dataOffset};
  return true;
}

}  // namespace

std::optional<std::vector<PlainZipEntry>> ReadPlainZipDirectory(
    std::span<const std::uint8_t> archive) {
  const std::optional<std::size_t> endRecord = FindOnlyEndRecord(archive);
  if (!endRecord) return std::nullopt;
  Reader end(archive, *endRecord + 4);
  const std::uint32_t disks = end.U32();
  const std::uint16_t entriesHere = end.U16();
  const std::uint16_t entryCount = end.U16();
  const std::uint32_t directorySize = end.U32();
  const std::uint32_t directoryOffset = end.U32();
  const std::uint16_t commentLength = end.U16();
  if (disks != 0 || entriesHere != entryCount || entryCount == 0 || commentLength != 0 ||
      std::uint64_t{directoryOffset} + directorySize != *endRecord) {
    return std::nullopt;
  }
  std::vector<PlainZipEntry> entries(entryCount);
  FlatSet<std::string_view> names;  // no allocation per name
  names.reserve(entryCount);
  Reader central(archive, directoryOffset);
  for (PlainZipEntry& entry : entries) {
    if (central.At() + kCentralSize > *endRecord || !central.Magic(kCentralMagic)) {
      return std::nullopt;
    }
    central.U16();  // version made by
    const Header header = ReadHeader(central);
    const std::uint16_t commentLength = central.U16();
    const std::uint16_t disk = central.U16();
    central.U16();  // internal attributes
    central.U32();  // external attributes
    const std::uint32_t offset = central.U32();
    if (!IsPlainHeader(header) || commentLength != 0 || disk != 0 || offset == kZip64Marker ||
        central.At() + header.nameLength > *endRecord) {
      return std::nullopt;
    }
    const std::string_view name = central.Text(header.nameLength);
    if (!IsPlainName(name) || !names.insert(name).second ||
        !LocalHeaderRepeats(archive, header, name, offset, directoryOffset, entry)) {
      return std::nullopt;
    }
  }
  if (central.At() != *endRecord) return std::nullopt;
  return entries;
}

std::optional<std::vector<std::uint8_t>> ReadPlainZipEntry(std::span<const std::uint8_t> archive,
                                                           const PlainZipEntry& entry,
                                                           EntryCrc crc) {
  const auto data = archive.subspan(entry.dataOffset, entry.compressedSize);
  std::vector<std::uint8_t> bytes;
  if (entry.method == kStored) {
    bytes.assign(data.begin(), data.end());
  } else if (entry.size <= kSmallEntry) {
    // zlib decodes quickly only with room for a whole match to spare, so a small entry inflates
    // into a larger buffer first.
    std::array<std::uint8_t, kSmallEntry + kInflateSpare> inflated;
    if (!InflateExactly(data, inflated, entry.size)) return std::nullopt;
    bytes.assign(inflated.begin(), inflated.begin() + entry.size);
  } else {
    bytes.resize(entry.size + kInflateSpare);
    if (!InflateExactly(data, bytes, entry.size)) return std::nullopt;
    bytes.resize(entry.size);
  }
  if (crc == EntryCrc::Check && Crc32(bytes) != entry.crc) return std::nullopt;
  return bytes;
}

}  // namespace engine
