#include "shell/foundation/lua_text_writer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <string_view>
#include <system_error>

#include "engine/core/file_io.h"

namespace Common::Utils {

namespace {

constexpr std::string_view kIndent = "    ";

std::string_view TrimWhite(std::string_view text) {
  constexpr std::string_view white = " \t\n\v\f\r";
  const std::size_t first = text.find_first_not_of(white);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(white) - first + 1);
}

// A signed 64-bit decimal integer with optional surrounding white space and one optional sign.
std::optional<std::int64_t> AsInteger(std::string_view text) {
  text = TrimWhite(text);
  std::string_view digits = text;
  if (digits.starts_with('+') || digits.starts_with('-')) digits.remove_prefix(1);
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // from_chars takes a "-" but no "+".
  const std::string_view number = text.starts_with('+') ? digits : text;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

bool IsBoolean(std::string_view text) {
  text = TrimWhite(text);
  const auto equals = [text](std::string_view word) {
    return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == b;
    });
  };
  return equals("true") || equals("false");
}

// The key as a scalar line or a nested block opens with it.
void PutBracketedKey(std::ostream& out, std::string_view key) {
  if (const auto integer = AsInteger(key)) {
    out << '[' << std::to_string(*integer) << ']';
  } else {
    out << "[\"" << key << "\"]";
  }
}

void PutValue(std::ostream& out, std::optional<std::string_view> value) {
  if (!value) {
    out << "\"\"";
  } else if (const auto integer = AsInteger(*value)) {
    out << std::to_string(*integer);
  } else if (IsBoolean(*value)) {
    out << *value;
  } else {
    out << '"' << *value << '"';
  }
}

}  // namespace

engine::Status LuaTextWriter::WriteToFile(LuaTextTable& table, const std::filesystem::path& path) {
  return Replace(path, table, [](LuaTextWriter& writer) {
    writer.Scalars(writer.top_, "");
    writer.Tables(writer.top_, "", 0);
  });
}

engine::Status LuaTextWriter::WriteToFileEx(LuaTextTable& table, const std::filesystem::path& path,
                                            const std::string& tabName) {
  return Replace(path, table, [&tabName](LuaTextWriter& writer) {
    writer.out_ << tabName << " = {\n";
    writer.Scalars(writer.top_, std::string(kIndent));
    writer.Tables(writer.top_, std::string(kIndent), 1);
    writer.out_ << "}\n";
  });
}

LuaTextWriter::LuaTextWriter(LuaTextTable& top)
    : top_(top), chain_{&top}, total_(static_cast<float>(top.m_iTotalWrite)) {}

engine::Status LuaTextWriter::Replace(const std::filesystem::path& target, LuaTextTable& top,
                                      const std::function<void(LuaTextWriter&)>& body) {
  LuaTextWriter writer(top);
  writer.out_ << "\xEF\xBB\xBF";
  body(writer);
  engine::Status written = engine::WriteFileReplacing(target, writer.out_.view());
  if (written) writer.Finish();
  return written;
}

void LuaTextWriter::Scalars(const LuaTextTable& table, const std::string& indent) {
  for (const auto& [key, value] : table.m_dictValue) {
    out_ << indent;
    PutBracketedKey(out_, key);
    out_ << " = ";
    PutValue(out_, value);
    out_ << ",\n";
    CountLine();
  }
}

void LuaTextWriter::Tables(const LuaTextTable& table, const std::string& indent, int depth) {
  for (const auto& [key, sub] : table.m_dictTable) {
    const auto integer = AsInteger(key);
    if (depth > 0) {
      out_ << indent;
      PutBracketedKey(out_, key);
      out_ << " = {\n";
    } else if (integer) {
      out_ << indent << "Unknow_" << *integer << " = {\n";
    } else {
      out_ << indent << key << " = {\n";
    }
    const std::string inner = indent + std::string(kIndent);
    chain_.push_back(sub.get());
    Scalars(*sub, inner);
    Tables(*sub, inner, depth + 1);
    chain_.pop_back();
    out_ << indent << (depth > 0 ? "},\n" : "}\n");
  }
}

void LuaTextWriter::CountLine() {
  for (LuaTextTable* table : chain_) ++table->m_iCurrentWrite;
  const std::int64_t count = top_.m_iCurrentWrite;
  if (heldFrom_ || static_cast<float>(count) >= total_) {
    if (!heldFrom_) heldFrom_ = count;
    return;
  }
  Deliver(static_cast<float>(count));
}

void LuaTextWriter::Finish() {
  if (!heldFrom_) return;
  for (std::int64_t count = *heldFrom_; count <= top_.m_iCurrentWrite && top_.m_pWriteUpdate;
       ++count) {
    Deliver(static_cast<float>(count));
  }
}

void LuaTextWriter::Deliver(float value) {
  UpdateResult& sink = top_.m_pWriteUpdate;
  if (sink && sink(value)) sink = nullptr;
}

}  // namespace Common::Utils
