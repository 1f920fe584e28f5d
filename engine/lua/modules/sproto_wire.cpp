#include "engine/lua/modules/sproto_wire.h"

#include <algorithm>
#include <limits>

namespace engine::lua {
namespace {

constexpr std::int64_t kMaxInlined = 0x7ffe;  // the largest value a 16-bit slot holds
constexpr std::int64_t kMaxSkip = 0x8000;     // the largest tag gap one odd slot covers

std::uint64_t LittleEndian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) {
    value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
  }
  return value;
}

void AppendLittleEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xff));
}

}  // namespace

std::string_view ByteReader::Take(std::size_t n) {
  if (n > Remaining()) throw SprotoError("sproto: truncated data");
  std::string_view part = bytes_.substr(pos_, n);
  pos_ += n;
  return part;
}

std::uint8_t ByteReader::U8() { return static_cast<std::uint8_t>(LittleEndian(Take(1))); }
std::uint16_t ByteReader::U16() { return static_cast<std::uint16_t>(LittleEndian(Take(2))); }
std::uint32_t ByteReader::U32() { return static_cast<std::uint32_t>(LittleEndian(Take(4))); }
std::string_view ByteReader::Sized() { return Take(U32()); }

StructReader::StructReader(std::string_view bytes) : slots_(bytes), data_({}) {
  left_ = slots_.U16();
  const std::size_t header = 2 + 2 * left_;
  if (bytes.size() < header) throw SprotoError("sproto: truncated header");
  data_ = ByteReader(bytes.substr(header));
  header_ = header;
}

bool StructReader::Next(WireField& field) {
  while (left_ > 0) {
    --left_;
    const std::uint16_t slot = slots_.U16();
    if (slot & 1) {
      tag_ += (slot + 1) / 2;
      continue;
    }
    field.tag = ++tag_;
    field.inlined = slot != 0;
    field.value = field.inlined ? slot / 2 - 1 : 0;
    field.data = field.inlined ? std::string_view() : data_.Sized();
    return true;
  }
  return false;
}

void StructWriter::Slot(std::int64_t tag, std::uint16_t slot) {
  if (tag <= last_) throw SprotoError("sproto: fields out of order");
  for (std::int64_t gap = tag - last_ - 1; gap > 0;) {
    const std::int64_t step = std::min(gap, kMaxSkip);
    slots_.push_back(static_cast<std::uint16_t>(step * 2 - 1));
    gap -= step;
  }
  slots_.push_back(slot);
  last_ = tag;
}

void StructWriter::Integer(std::int64_t tag, std::int64_t value) {
  if (value >= 0 && value <= kMaxInlined) {
    Slot(tag, static_cast<std::uint16_t>((value + 1) * 2));
    return;
  }
  Slot(tag, 0);
  const int size = FitsInt32(value) ? 4 : 8;
  AppendU32(data_, size);
  AppendLittleEndian(data_, static_cast<std::uint64_t>(value), size);
}

void StructWriter::Boolean(std::int64_t tag, bool value) { Slot(tag, value ? 4 : 2); }

void StructWriter::Data(std::int64_t tag, std::string_view bytes) {
  Slot(tag, 0);
  AppendSized(data_, bytes);
}

std::string StructWriter::Finish() const {
  if (slots_.size() > std::numeric_limits<std::uint16_t>::max()) {
    throw SprotoError("sproto: too many fields in one struct");
  }
  std::string out;
  out.reserve(2 + 2 * slots_.size() + data_.size());
  AppendLittleEndian(out, slots_.size(), 2);
  for (std::uint16_t slot : slots_) AppendLittleEndian(out, slot, 2);
  out += data_;
  return out;
}

void AppendU32(std::string& out, std::uint32_t value) { AppendLittleEndian(out, value, 4); }
void AppendU64(std::string& out, std::uint64_t value) { AppendLittleEndian(out, value, 8); }

void AppendSized(std::string& out, std::string_view bytes) {
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw SprotoError("sproto: data part too large");
  }
  AppendU32(out, static_cast<std::uint32_t>(bytes.size()));
  out += bytes;
}

bool FitsInt32(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::int32_t>::max();
}

std::int64_t ReadInteger(std::string_view bytes) {
  if (bytes.size() == 4) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(LittleEndian(bytes)));
  }
  if (bytes.size() == 8) return static_cast<std::int64_t>(LittleEndian(bytes));
  throw SprotoError("sproto: an integer must be 4 or 8 bytes");
}

std::uint64_t ReadU64(std::string_view bytes) {
  if (bytes.size() != 8) throw SprotoError("sproto: a double must be 8 bytes");
  return LittleEndian(bytes);
}

}  // namespace engine::lua
