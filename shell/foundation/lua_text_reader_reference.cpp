#include "shell/foundation/lua_text_reader_reference.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "shell/foundation/lua_text_table.h"

namespace Common::Utils::reference {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// UTF-16 code units of one byte of UTF-8: a continuation byte adds none, the lead of a
// four-byte sequence two (a surrogate pair). A malformed byte counts as one character.
std::uint64_t Utf16Units(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  if ((value & 0xC0) == 0x80) return 0;
  return value >= 0xF0 ? 2 : 1;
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

std::string Strip(std::string_view text) {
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

void CheckDepth(std::string_view text) {
  int depth = 0;
  for (const char c : text) {
    if (c == '{' && ++depth > LuaTextTable::kMaxDepth) {
      throw std::invalid_argument(
          fmt::format("Lua-table text is nested deeper than {0} levels", LuaTextTable::kMaxDepth));
    }
    if (c == '}' && depth > 0) --depth;
  }
}

std::uint64_t Utf16Length(std::string_view text) {
  std::uint64_t length = 0;
  for (const char byte : text) length += Utf16Units(byte);
  return length;
}

namespace {

class Reader {
 public:
  Reader(ReferenceTable& top, std::string_view body);

  std::uint64_t Walk(std::size_t begin, std::size_t end, ReferenceTable* table);
  void Finish();

 private:
  std::size_t CloseOf(std::size_t open, std::size_t end) const;
  std::string Key(std::size_t begin, std::size_t end) const;
  std::string Scalar(std::size_t begin, std::size_t end) const;
  void Report(std::uint64_t counted);
  void Deliver(float value);

  ReferenceTable& top_;
  std::string_view text_;
  std::vector<std::size_t> close_;
  std::uint64_t count_ = 0;
};

Reader::Reader(ReferenceTable& top, std::string_view body)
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

std::uint64_t Reader::Walk(std::size_t begin, std::size_t end, ReferenceTable* table) {
  std::unordered_set<std::string> countedKeys;
  std::uint64_t counted = 0;
  const auto tick = [&](std::uint64_t characters) {
    counted += characters;
    if (table && characters != 0) Report(characters);
  };
  std::string key;
  std::size_t tokenStart = begin;
  std::size_t quotes = 0;
  std::uint64_t autoIndex = 0;
  std::size_t i = begin;
  while (i < end) {
    const char c = text_[i];
    tick(Utf16Units(c));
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
        // The repeat is dropped whole: its body is counted, but its closing brace and a comma
        // after it are passed over uncounted, so such a text never counts up to its length.
        tick(Walk(i + 1, bodyEnd, nullptr));
        i = close + 1;
        if (i < end && text_[i] == ',') ++i;
      } else {
        if (table) {
          auto sub = std::make_shared<ReferenceTable>();
          sub->m_uTotalParse = Utf16Length(text_.substr(i + 1, bodyEnd - (i + 1)));
          counted += Walk(i + 1, bodyEnd, sub.get());
          table->m_iTotalWrite += sub->m_iTotalWrite;
          table->m_dictTable.Set(key, std::move(sub));
        } else {
          counted += Walk(i + 1, bodyEnd, nullptr);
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

// A brace without a match inside the body closes at the body's last character.
std::size_t Reader::CloseOf(std::size_t open, std::size_t end) const {
  return close_[open] < end ? close_[open] : end - 1;
}

std::string Reader::Key(std::size_t begin, std::size_t end) const {
  std::size_t left = begin;
  while (left < end && (text_[left] == '[' || text_[left] == '"')) ++left;
  std::size_t right = end;
  while (right > begin && (text_[right - 1] == ']' || text_[right - 1] == '"')) --right;
  // Skips that cross, as in [""], leave the empty key.
  return left < right ? std::string(text_.substr(left, right - left)) : std::string();
}

std::string Reader::Scalar(std::size_t begin, std::size_t end) const {
  const std::string_view token = text_.substr(begin, end - begin);
  const std::size_t first = token.find_first_of("\"'");
  if (first == kNone) return std::string(token);
  const std::size_t last = token.find_last_of("\"'");
  return std::string(token.substr(first + 1, last - first - 1));
}

void Reader::Report(std::uint64_t counted) {
  count_ += counted;
  if (static_cast<float>(count_) < static_cast<float>(top_.m_uTotalParse)) {
    Deliver(static_cast<float>(count_));
  }
}

// Every character is counted at most once, so only a walk that counted them all completes.
void Reader::Finish() {
  if (count_ != 0 && count_ == top_.m_uTotalParse) Deliver(static_cast<float>(count_));
}

void Reader::Deliver(float value) {
  std::function<bool(float)>& sink = top_.m_pParseUpdate;
  if (sink && sink(value)) sink = nullptr;
}

// The cut to the braces of the "Ex" readers.
std::string CutToBraces(std::string_view text) {
  const std::size_t open = text.find('{');
  const std::size_t start = open == std::string_view::npos ? 0 : open + 1;
  const std::size_t close = text.rfind('}');
  if (close == std::string_view::npos || close < start) {
    throw std::invalid_argument("Lua-table text has no \"}\" after its first \"{\"");
  }
  return std::string(text.substr(start, close - start));
}

std::shared_ptr<ReferenceTable> ParseBody(std::string_view body, std::function<bool(float)> sink) {
  CheckDepth(body);
  auto table = std::make_shared<ReferenceTable>();
  table->m_uTotalParse = Utf16Length(body);
  table->m_pParseUpdate = std::move(sink);
  Parse(*table, body);
  return table;
}

}  // namespace

void Parse(ReferenceTable& top, std::string_view body) {
  Reader reader(top, body);
  reader.Walk(0, body.size(), &top);
  reader.Finish();
}

std::shared_ptr<ReferenceTable> ParseFromString(std::string_view text,
                                                std::function<bool(float)> sink) {
  return ParseBody(Strip(text), std::move(sink));
}

std::shared_ptr<ReferenceTable> ParseFromStringEx(std::string_view text,
                                                  std::function<bool(float)> sink) {
  return ParseBody(CutToBraces(Strip(text)), std::move(sink));
}

}  // namespace Common::Utils::reference
