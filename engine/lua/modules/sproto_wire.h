#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The sproto wire format: a struct is a 16-bit field count, one 16-bit slot per field (a small
// value, a tag skip, or "see the data part") and then the data parts, each a 32-bit length and
// its bytes. Every number is little-endian.
namespace engine::lua {

// A message, packed message or schema that breaks the format, or a value that cannot be
// encoded. The Lua functions turn it into a Lua error with the same text.
class SprotoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads from a byte range; every read past the end throws instead of touching memory.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Remaining() const { return bytes_.size() - pos_; }
  std::size_t Position() const { return pos_; }
  std::string_view Take(std::size_t n);
  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U32();
  // A 32-bit length followed by that many bytes.
  std::string_view Sized();

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// One field of a struct as found on the wire: a small value held in the slot, or a data part.
struct WireField {
  std::int64_t tag = -1;
  bool inlined = false;
  std::uint32_t value = 0;
  std::string_view data;
};

// Walks the fields of one struct. The struct may be followed by unrelated bytes; Used() tells
// how many belong to it once Next() has returned false.
class StructReader {
 public:
  explicit StructReader(std::string_view bytes);
  bool Next(WireField& field);
  std::size_t Used() const { return header_ + data_.Position(); }

 private:
  ByteReader slots_;
  ByteReader data_;
  std::size_t left_;
  std::size_t header_;
  std::int64_t tag_ = -1;
};

// Builds one struct; fields must come in ascending tag order.
class StructWriter {
 public:
  void Integer(std::int64_t tag, std::int64_t value);
  void Boolean(std::int64_t tag, bool value);
  void Data(std::int64_t tag, std::string_view bytes);
  std::string Finish() const;

 private:
  void Slot(std::int64_t tag, std::uint16_t slot);

  std::vector<std::uint16_t> slots_;
  std::string data_;
  std::int64_t last_ = -1;
};

void AppendU32(std::string& out, std::uint32_t value);
void AppendU64(std::string& out, std::uint64_t value);
// A data part: the 32-bit length, then the bytes.
void AppendSized(std::string& out, std::string_view bytes);
bool FitsInt32(std::int64_t value);
// An integer held in a data part, 4 or 8 bytes.
std::int64_t ReadInteger(std::string_view bytes);
std::uint64_t ReadU64(std::string_view bytes);

}  // namespace engine::lua
