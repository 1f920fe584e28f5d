#include "shell/foundation/lua_text_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <unordered_set>

#include "shell/foundation/text_decoding.h"

namespace Common::Utils {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

std::uint64_t AddSaturated(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// Every character .NET's \s matches: ASCII controls 9-13, NEL, and the Unicode separators.
bool IsSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point at `at` and its length; a malformed sequence reads as one byte.
std::pair<char32_t, std::size_t> DecodeAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length <= 1 || at + length > text.size()) return {lead, 1};
  char32_t code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return {lead, 1};
    code = (code << 6) | (next & 0x3F);
  }
  return {code, length};
}

// End of the comment that starts with the "--" at `start`, or kNone when none does. The block
// form runs to the last "]]" of the text, from a "[[" on the same line at least one character
// before it; the line form takes its line feed with it.
std::size_t CommentEnd(std::string_view text, std::size_t start, std::size_t lastClose) {
  const std::size_t lineEnd = text.find('\n', start + 2);
  const std::size_t limit = lineEnd == kNone ? text.size() : lineEnd;
  if (lastClose != kNone && lastClose >= start + 5) {
    const std::size_t highest = std::min(limit - 2, lastClose - 3);
    for (std::size_t p = highest + 1; p-- > start + 2;) {
      if (text[p] == '[' && text[p + 1] == '[') return lastClose + 2;
    }
  }
  return lineEnd == kNone ? kNone : lineEnd + 1;
}

}  // namespace

std::string LuaTextReader::Strip(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t lastClose = text.rfind("]]");
  // Once a "--" finds no comment, none can follow: only the last line lacks a line feed.
  bool commentsLeft = true;
  std::size_t at = 0;
  while (at < text.size()) {
    if (commentsLeft && text.substr(at, 2) == "--") {
      const std::size_t end = CommentEnd(text, at, lastClose);
      if (end != kNone) {
        at = end;
        continue;
      }
      commentsLeft = false;
    }
    const auto [code, length] = DecodeAt(text, at);
    if (!IsSpace(code)) out.append(text.substr(at, length));
    at += length;
  }
  return out;
}

void LuaTextReader::CheckDepth(std::string_view text) {
  int depth = 0;
  for (const char c : text) {
    if (c == '{' && ++depth > LuaTextTable::kMaxDepth) {
      throw std::invalid_argument(
          fmt::format("Lua-table text is nested deeper than {0} levels", LuaTextTable::kMaxDepth));
    }
    if (c == '}' && depth > 0) --depth;
  }
}

std::string LuaTextReader::ReadAllText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (std::filesystem::is_directory(path) || !in) {
    throw std::runtime_error(fmt::format("Cannot read {0}", path.string()));
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error(fmt::format("Cannot read {0}", path.string()));
  return DecodeText(bytes);
}

std::size_t LuaTextReader::CharacterCount(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

void LuaTextReader::Parse(LuaTextTable& top, std::string_view body) {
  LuaTextReader reader(top, body);
  reader.Walk(0, body.size(), &top);
  reader.Finish();
}

LuaTextReader::LuaTextReader(LuaTextTable& top, std::string_view body)
    : top_(top), text_(body), close_(body.size(), kNone) {
  // A brace's match is the first "}" that brings the depth back, whatever stands before it.
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '{') {
      open.push_back(i);
    } else if (body[i] == '}' && !open.empty()) {
      close_[open.back()] = i;
      open.pop_back();
    }
  }
}

std::uint64_t LuaTextReader::Walk(std::size_t begin, std::size_t end, LuaTextTable* table) {
  std::unordered_set<std::string> countedKeys;
  std::uint64_t counted = 0;
  const auto tick = [&](std::uint64_t characters) {
    counted = AddSaturated(counted, characters);
    if (table) Report(characters);
  };
  std::string key;
  std::size_t tokenStart = begin;
  std::size_t quotes = 0;
  std::uint64_t autoIndex = 0;
  std::size_t i = begin;
  while (i < end) {
    tick(1);
    const char c = text_[i];
    if (c == ',') {
      // An odd number of quotes means the comma lies inside a string: the token runs on.
      if (quotes % 2 == 0) {
        if (table && !table->m_dictValue.Contains(key)) {
          table->m_dictValue.Set(key, Scalar(tokenStart, i));
          ++table->m_iTotalWrite;
        }
        key.clear();
        tokenStart = i + 1;
        quotes = 0;
      }
    } else if (c == '=') {
      key = Key(tokenStart, i);
      tokenStart = i + 1;
      quotes = 0;
    } else if (c == '{' && text_[tokenStart] != '"') {
      const std::size_t close = CloseOf(i, end);
      const std::size_t bodyEnd = std::max(close, i + 1);
      if (key.empty()) key = std::to_string(++autoIndex);
      const bool taken = table ? table->m_dictTable.Contains(key) : countedKeys.contains(key);
      if (taken) {
        // The repeat is dropped and the walk resumes inside it, within this body.
        tick(Count(i + 1, bodyEnd));
        ++i;
      } else {
        if (table) {
          auto sub = std::make_shared<LuaTextTable>();
          sub->m_uTotalParse = bodyEnd - (i + 1);
          counted = AddSaturated(counted, Walk(i + 1, bodyEnd, sub.get()));
          table->m_iTotalWrite += sub->m_iTotalWrite;
          table->m_dictTable.Set(key, std::move(sub));
        } else {
          counted = AddSaturated(counted, Count(i + 1, bodyEnd));
          countedKeys.insert(key);
        }
        tick(1);
        i = close;
        if (i + 1 < end && text_[i + 1] == ',') {
          tick(1);
          ++i;
        }
        ++i;
      }
      key.clear();
      tokenStart = i;
      quotes = 0;
      continue;
    } else if (c == '"' || c == '\'') {
      ++quotes;
    }
    ++i;
  }
  if (table) table->m_uCurrentPares = counted;
  return counted;
}

std::uint64_t LuaTextReader::Count(std::size_t begin, std::size_t end) {
  const auto [known, added] = counts_.try_emplace({begin, end}, 0);
  if (added) known->second = Walk(begin, end, nullptr);
  return known->second;
}

// A brace without a match inside the body closes at the body's last character.
std::size_t LuaTextReader::CloseOf(std::size_t open, std::size_t end) const {
  return close_[open] < end ? close_[open] : end - 1;
}

std::string LuaTextReader::Key(std::size_t begin, std::size_t end) const {
  std::size_t left = begin;
  while (left < end && (text_[left] == '[' || text_[left] == '"')) ++left;
  std::size_t right = end;
  while (right > begin && (text_[right - 1] == ']' || text_[right - 1] == '"')) --right;
  // Skips that cross, as in [""], leave the empty key.
  return left < right ? std::string(text_.substr(left, right - left)) : std::string();
}

std::string LuaTextReader::Scalar(std::size_t begin, std::size_t end) const {
  const std::string_view token = text_.substr(begin, end - begin);
  const std::size_t first = token.find_first_of("\"'");
  if (first == kNone) return std::string(token);
  const std::size_t last = token.find_last_of("\"'");
  return std::string(token.substr(first + 1, last - first - 1));
}

void LuaTextReader::Report(std::uint64_t counted) {
  count_ = AddSaturated(count_, counted);
  if (static_cast<float>(count_) < static_cast<float>(top_.m_uTotalParse)) {
    Deliver(static_cast<float>(count_));
  }
}

// Counting one character at a time passes through the total before it goes on past it.
void LuaTextReader::Finish() {
  const auto total = static_cast<float>(top_.m_uTotalParse);
  if (count_ == 0 || static_cast<float>(count_) < total) return;
  Deliver(total);
  if (static_cast<float>(count_) != total) Deliver(static_cast<float>(count_));
}

void LuaTextReader::Deliver(float value) {
  UpdateResult& sink = top_.m_pParseUpdate;
  if (sink && sink(value)) sink = nullptr;
}

}  // namespace Common::Utils
