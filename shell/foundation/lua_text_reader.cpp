#include "shell/foundation/lua_text_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "engine/core/file_io.h"
#include "shell/foundation/text_decoding.h"

namespace Common::Utils {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// UTF-16 code units of one byte of UTF-8: a continuation byte adds none, the lead of a
// four-byte sequence two (a surrogate pair). A malformed byte counts as one character.
std::uint64_t Utf16Units(char byte) {
  const unsigned char value = Byte(byte);
  return static_cast<std::uint64_t>((value & 0xC0) != 0x80) +
         static_cast<std::uint64_t>(value >= 0xF0);
}

// Calls visit(byte) for every byte of `text` above ASCII, passing over plain ASCII sixteen bytes
// at a time where the machine allows.
template <class Visit>
void ForEachHighByte(std::string_view text, Visit&& visit) {
  std::size_t at = 0;
#if defined(__SSE2__)
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    for (auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes)); high != 0; high &= high - 1) {
      visit(Byte(text[at + static_cast<std::size_t>(__builtin_ctz(high))]));
    }
  }
#endif
  for (; at < text.size(); ++at) {
    if (Byte(text[at]) >= 0x80) visit(Byte(text[at]));
  }
}

// Whether every byte of `text` is one UTF-16 code unit: no continuation byte, no four-byte lead.
bool OneUnitPerByte(std::string_view text) {
  unsigned char other = 0;
  ForEachHighByte(text, [&other](unsigned char value) {
    other |= static_cast<unsigned char>(((value & 0xC0) == 0x80) | (value >= 0xF0));
  });
  return other == 0;
}

// Every character .NET's \s matches: ASCII controls 9-13, NEL, and the Unicode separators.
bool IsSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point at `at` and its length; a malformed sequence reads as one byte.
std::pair<char32_t, std::size_t> DecodeAt(std::string_view text, std::size_t at) {
  const unsigned char lead = Byte(text[at]);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length <= 1 || at + length > text.size()) return {lead, 1};
  char32_t code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = Byte(text[at + k]);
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

// How the strip treats a byte: ASCII white space goes, a hyphen may start a comment and a byte
// above ASCII may start a Unicode space; everything else stays as it is.
enum StripClass : unsigned char { kDrop = 0, kKeep = 1, kLook = 2 };

constexpr std::array<unsigned char, 256> kStripClasses = [] {
  std::array<unsigned char, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const bool space = (c >= 0x09 && c <= 0x0D) || c == 0x20;
    classes[c] = space ? kDrop : (c == '-' || c >= 0x80) ? kLook : kKeep;
  }
  return classes;
}();

#if !defined(__SSE2__)
bool IsStop(char c) { return c == ',' || c == '=' || c == '{'; }
#endif
bool IsQuote(char c) { return c == '"' || c == '\''; }

#if defined(__SSE2__)
// For each set of kept bytes among eight (bit k: byte k stays), the byte-shuffle pattern that
// packs them to the front, and how many there are.
struct Packing {
  std::array<std::array<std::uint8_t, 8>, 256> order{};
  std::array<std::uint8_t, 256> count{};
};

constexpr Packing kPacking = [] {
  Packing packing;
  for (int keep = 0; keep < 256; ++keep) {
    std::uint8_t kept = 0;
    for (std::uint8_t bit = 0; bit < 8; ++bit) {
      if ((keep >> bit) & 1) packing.order[keep][kept++] = bit;
    }
    packing.count[keep] = kept;
  }
  return packing;
}();

bool HasByteShuffle() {
  static const bool has = __builtin_cpu_supports("ssse3") != 0;
  return has;
}

// CopyPlain's blocks of sixteen, each half packed with one byte shuffle: no branch per byte or
// per run. Stops at a block holding a hyphen or a byte above ASCII, or sixteen bytes before the
// end. Each store writes eight bytes, so `written` (never ahead of the position read) stays
// inside a buffer as long as the text.
__attribute__((target("ssse3"))) std::size_t PackPlainBlocks(std::string_view text, std::size_t at,
                                                             char*& written) {
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const int high = _mm_movemask_epi8(bytes);
    const int hyphens = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')));
    if ((high | hyphens) != 0) break;
    // Signed compares, but every byte here is ASCII.
    const __m128i controls = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x08)),
                                           _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x0E)));
    const __m128i spaces = _mm_or_si128(controls, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
    const auto keep = static_cast<unsigned>(~_mm_movemask_epi8(spaces));
    const unsigned low = keep & 0xFFu;
    const unsigned upper = (keep >> 8) & 0xFFu;
    const auto pattern = [](unsigned kept) {
      return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPacking.order[kept].data()));
    };
    _mm_storel_epi64(reinterpret_cast<__m128i*>(written), _mm_shuffle_epi8(bytes, pattern(low)));
    written += kPacking.count[low];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(written),
                     _mm_shuffle_epi8(_mm_srli_si128(bytes, 8), pattern(upper)));
    written += kPacking.count[upper];
  }
  return at;
}

bool HasByteCompress() {
  static const bool has = __builtin_cpu_supports("avx512bw") != 0 &&
                          __builtin_cpu_supports("avx512vbmi2") != 0 &&
                          __builtin_cpu_supports("popcnt") != 0;
  return has;
}

// PackPlainBlocks' work sixty-four bytes at a time, where the processor packs bytes by a mask in
// one instruction. Stops at a block holding a hyphen or a byte above ASCII, or sixty-four bytes
// before the end; each store writes sixty-four bytes, never past the position read.
__attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt"))) std::size_t PackWideBlocks(
    std::string_view text, std::size_t at, char*& written) {
  for (; at + 64 <= text.size(); at += 64) {
    const __m512i bytes = _mm512_loadu_si512(text.data() + at);
    const __mmask64 look =
        _mm512_movepi8_mask(bytes) | _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-'));
    if (look != 0) break;
    const __mmask64 controls = _mm512_cmplt_epu8_mask(
        _mm512_sub_epi8(bytes, _mm512_set1_epi8(0x09)), _mm512_set1_epi8(0x0D - 0x09 + 1));
    const __mmask64 keep = ~(controls | _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' ')));
    _mm512_storeu_si512(written, _mm512_maskz_compress_epi8(keep, bytes));
    written += _mm_popcnt_u64(keep);
  }
  return at;
}
#endif

// Copies ASCII bytes from `at` on to `written`, dropping ASCII white space, up to the first
// hyphen or byte above ASCII (or the end): those the strip must look at one by one. Sixteen bytes
// at a time where the machine allows. Returns the position reached.
std::size_t CopyPlain(std::string_view text, std::size_t at, char*& written) {
#if defined(__SSE2__)
  if (HasByteCompress()) at = PackWideBlocks(text, at, written);
  if (HasByteShuffle()) at = PackPlainBlocks(text, at, written);
#endif
  for (; at < text.size(); ++at) {
    const char c = text[at];
    const unsigned char kind = kStripClasses[Byte(c)];
    if (kind == kLook) break;
    *written = c;
    written += kind;
  }
  return at;
}

// Calls visit(position, isOpen) for every brace in text order.
template <class Visit>
void ForEachBrace(std::string_view text, Visit&& visit) {
  const char* data = text.data();
  const char* end = data + text.size();
  const auto next = [end](const char* from, char brace) {
    return from < end ? static_cast<const char*>(std::memchr(from, brace, end - from)) : nullptr;
  };
  const char* open = next(data, '{');
  const char* close = next(data, '}');
  while (open || close) {
    if (open && (!close || open < close)) {
      visit(static_cast<std::size_t>(open - data), true);
      open = next(open + 1, '{');
    } else {
      visit(static_cast<std::size_t>(close - data), false);
      close = next(close + 1, '}');
    }
  }
}

}  // namespace

std::string LuaTextReader::Strip(std::string_view text) {
  return std::string(Prepare(text)->Text());
}

std::shared_ptr<ParsedText> LuaTextReader::Prepare(std::string_view text) {
  auto prepared = std::make_shared<ParsedText>();
  prepared->bytes = std::make_unique_for_overwrite<char[]>(text.size());
  char* const out = prepared->bytes.get();
  char* written = out;
  std::size_t lastClose = kNone;
  bool lastCloseFound = false;
  // Once a "--" finds no comment, none can follow: only the last line lacks a line feed.
  bool commentsLeft = true;
  std::size_t at = 0;
  while (at < text.size()) {
    at = CopyPlain(text, at, written);
    if (at >= text.size()) break;
    const char c = text[at];
    if (c == '-') {
      if (commentsLeft && at + 1 < text.size() && text[at + 1] == '-') {
        if (!lastCloseFound) {
          lastClose = text.rfind("]]");
          lastCloseFound = true;
        }
        const std::size_t end = CommentEnd(text, at, lastClose);
        if (end != kNone) {
          at = end;
          continue;
        }
        commentsLeft = false;
      }
      *written++ = c;
      ++at;
      continue;
    }
    const auto [code, length] = DecodeAt(text, at);
    if (!IsSpace(code)) {
      const auto position = static_cast<std::size_t>(written - out);
      if (prepared->highBegin >= prepared->highEnd) prepared->highBegin = position;
      prepared->highEnd = position + length;
      std::memcpy(written, text.data() + at, length);
      written += length;
    }
    at += length;
  }
  prepared->size = static_cast<std::size_t>(written - out);
  return prepared;
}

LuaTextReader::BracePairs LuaTextReader::MatchBraces(std::string_view text) {
  BracePairs braces;
  // A brace's match is the first "}" that brings the depth back, whatever stands before it.
  std::vector<std::size_t> open;
  ForEachBrace(text, [&braces, &open](std::size_t at, bool isOpen) {
    if (isOpen) {
      if (open.size() == LuaTextTable::kMaxDepth) {
        throw std::invalid_argument(fmt::format("Lua-table text is nested deeper than {0} levels",
                                                LuaTextTable::kMaxDepth));
      }
      open.push_back(braces.size());
      braces.emplace_back(at, kNone);
    } else if (!open.empty()) {
      braces[open.back()].second = at;
      open.pop_back();
    }
  });
  return braces;
}

std::optional<std::string> LuaTextReader::ReadAllText(const std::filesystem::path& path) {
  const engine::Expected<std::string> bytes = engine::ReadWholeFile(path);
  if (bytes) return DecodeText(*bytes);
  // A name below a plain file is as absent as a missing one.
  if (bytes.error().IsNotFound()) return std::nullopt;
  throw std::runtime_error(bytes.error().message);
}

std::uint64_t LuaTextReader::Utf16Length(std::string_view text) {
  std::uint64_t length = text.size();
  // An ASCII byte is one unit; of the rest, a continuation byte is none, a four-byte lead two.
  ForEachHighByte(text, [&length](unsigned char value) {
    length = length - 1 + Utf16Units(static_cast<char>(value));
  });
  return length;
}

std::uint64_t LuaTextReader::Utf16Length(const ParsedText& source, std::string_view body) {
  return source.IsAscii(body) ? body.size() : Utf16Length(body);
}

void LuaTextReader::Parse(LuaTextTable& top, const std::shared_ptr<ParsedText>& source,
                          std::string_view body, BracePairs braces) {
  top.m_source = source;
  LuaTextReader reader(top, source, body, std::move(braces));
  reader.Finish(reader.Walk(0, body.size(), &top));
}

LuaTextReader::LuaTextReader(LuaTextTable& top, const std::shared_ptr<ParsedText>& source,
                             std::string_view body, BracePairs braces)
    : top_(top),
      source_(source),
      text_(body),
      braces_(std::move(braces)),
      oneUnitPerByte_(source->IsAscii(body) || OneUnitPerByte(body)),
      reporting_(static_cast<bool>(top.m_pParseUpdate)) {}

void LuaTextReader::LoadBlock(std::size_t base) {
  block_.base = base;
  const char* data = text_.data() + base;
  const std::size_t available = std::min(kBlock, text_.size() - base);
  // The last block is read from a copy padded with bytes that are neither stops nor quotes.
  std::array<char, kBlock> padded;
  if (available < kBlock) {
    padded.fill('\0');
    std::memcpy(padded.data(), data, available);
    data = padded.data();
  }
  std::uint64_t stops = 0;
  std::uint64_t quotes = 0;
#if defined(__SSE2__)
  for (std::size_t at = 0; at < kBlock; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    __m128i stop = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(','));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('=')));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('{')));
    const __m128i quote = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                       _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\'')));
    stops |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(stop))) << at;
    quotes |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(quote))) << at;
  }
#else
  for (std::size_t at = 0; at < kBlock; ++at) {
    stops |= static_cast<std::uint64_t>(IsStop(data[at])) << at;
    quotes |= static_cast<std::uint64_t>(IsQuote(data[at])) << at;
  }
#endif
  block_.stops = stops;
  block_.quotes = quotes;
}

// Inlined into the walk: it runs at every stop.
[[gnu::always_inline]] inline std::size_t LuaTextReader::NextStop(std::size_t at, std::size_t end,
                                                                  bool& oddQuotes) {
  while (at < end) {
    const std::size_t base = at & ~(kBlock - 1);
    if (base != block_.base) LoadBlock(base);
    const std::size_t shift = at - base;
    const std::uint64_t stops = block_.stops >> shift;
    const std::uint64_t quotes = block_.quotes >> shift;
    if (stops != 0) {
      // A stop at or past `end` ends the walk all the same; the quotes before it no longer matter.
      const auto found = static_cast<std::size_t>(__builtin_ctzll(stops));
      oddQuotes ^= __builtin_parityll(quotes & ((std::uint64_t{1} << found) - 1)) != 0;
      return at + found;
    }
    oddQuotes ^= __builtin_parityll(quotes) != 0;
    at = base + kBlock;
  }
  return at;
}

[[gnu::always_inline]] inline std::string_view LuaTextReader::Key(std::size_t begin,
                                                                  std::size_t end) const {
  const char* data = text_.data();
  std::size_t left = begin;
  while (left < end && (data[left] == '[' || data[left] == '"')) ++left;
  std::size_t right = end;
  while (right > begin && (data[right - 1] == ']' || data[right - 1] == '"')) --right;
  // Skips that cross, as in [""], leave the empty key.
  return left < right ? std::string_view(data + left, right - left) : std::string_view();
}

[[gnu::always_inline]] inline std::string_view LuaTextReader::Scalar(std::size_t begin,
                                                                     std::size_t end) const {
  const char* data = text_.data();
  std::size_t first = begin;
  while (first < end && !IsQuote(data[first])) ++first;
  if (first == end) return {data + begin, end - begin};
  std::size_t last = end - 1;
  while (!IsQuote(data[last])) --last;
  const std::size_t stop = first < last ? last : end;
  return {data + first + 1, stop - first - 1};
}

std::uint64_t LuaTextReader::Walk(std::size_t begin, std::size_t end, LuaTextTable* table) {
  const bool reporting = table && reporting_;
  std::unordered_set<std::string> countedKeys;
  std::uint64_t counted = 0;
  // Characters from `segment` on have been walked over but not yet counted.
  std::size_t segment = begin;
  const auto count = [&](std::uint64_t units) {
    counted += units;
    if (reporting && units != 0) Report(units);
  };
  const auto countSegment = [&](std::size_t upTo) {
    const std::uint64_t units = Units(segment, upTo);
    counted += units;
    if (reporting && units != 0) ReportRange(segment, upTo, units);
    segment = upTo;
  };
  const std::size_t pendingFrom = pending_.size();
  std::string_view key;
  std::size_t tokenStart = begin;
  // Whether the token so far holds an odd number of quotes, so that a comma lies in a string.
  bool oddQuotes = false;
  const auto startToken = [&](std::size_t at) {
    tokenStart = at;
    oddQuotes = false;
  };
  std::uint64_t autoIndex = 0;
  std::size_t i = begin;
  while (true) {
    i = NextStop(i, end, oddQuotes);
    if (i >= end) break;
    const char c = text_[i];
    if (c == ',') {
      // An odd number of quotes means the comma lies inside a string: the token runs on.
      if (!oddQuotes) {
        if (table) pending_.push_back({key, Scalar(tokenStart, i)});
        key = {};
        startToken(i + 1);
        if (reporting) countSegment(i + 1);
      }
    } else if (c == '=') {
      key = Key(tokenStart, i);
      startToken(i + 1);
    } else if (c == '{' && text_[tokenStart] != '"') {
      countSegment(i + 1);
      const std::size_t close = CloseOf(i, end);
      const std::size_t bodyEnd = std::max(close, i + 1);
      if (key.empty()) key = MadeKey(++autoIndex);
      const bool taken =
          table ? table->m_dictTable.Contains(key) : countedKeys.contains(std::string(key));
      if (taken) {
        // The repeat is dropped whole: its body is counted, but its closing brace and a comma
        // after it are passed over uncounted, so such a text never counts up to its length.
        count(Walk(i + 1, bodyEnd, nullptr));
        i = close + 1;
        if (i < end && text_[i] == ',') ++i;
      } else {
        if (table) {
          auto sub = std::make_shared<LuaTextTable>();
          sub->m_source = source_;
          sub->m_uTotalParse = Units(i + 1, bodyEnd);
          counted += Walk(i + 1, bodyEnd, sub.get());
          table->m_iTotalWrite += sub->m_iTotalWrite;
          table->m_dictTable.AddBorrowedIfAbsent(key, [&sub] { return std::move(sub); });
        } else {
          counted += Walk(i + 1, bodyEnd, nullptr);
          countedKeys.insert(std::string(key));
        }
        count(1);
        i = close;
        if (i + 1 < end && text_[i + 1] == ',') {
          count(1);
          ++i;
        }
        ++i;
      }
      key = {};
      startToken(i);
      segment = i;
      continue;
    }
    ++i;
  }
  countSegment(end);
  if (table) {
    table->m_uCurrentPares = counted;
    StoreScalars(*table, pendingFrom);
  }
  return counted;
}

void LuaTextReader::StoreScalars(LuaTextTable& table, std::size_t from) {
  const Pending* scalars = pending_.data() + from;
  table.m_iTotalWrite += static_cast<std::int64_t>(table.m_dictValue.FillBorrowed(
      pending_.size() - from, source_->arena, [scalars](std::size_t k) {
        return std::pair(scalars[k].key, SlotText::Borrowed(scalars[k].value));
      }));
  pending_.resize(from);
}

// A brace without a match inside the body closes at the body's last character. The walk meets
// the braces in text order, so the search starts where the last one ended.
std::size_t LuaTextReader::CloseOf(std::size_t open, std::size_t end) const {
  const auto found = std::lower_bound(braces_.begin(), braces_.end(), open,
                                      [](const std::pair<std::size_t, std::size_t>& brace,
                                         std::size_t at) { return brace.first < at; });
  const std::size_t close = found->second;
  return close < end ? close : end - 1;
}

std::string_view LuaTextReader::MadeKey(std::uint64_t number) {
  std::deque<std::string>& made = source_->madeKeys;
  while (made.size() < number) made.push_back(std::to_string(made.size() + 1));
  return made[number - 1];
}

std::uint64_t LuaTextReader::Units(std::size_t begin, std::size_t end) const {
  if (end <= begin) return 0;
  return oneUnitPerByte_ ? end - begin : Utf16Length(text_.substr(begin, end - begin));
}

// A stretch of characters reports as if each were reported on its own. While the count stays
// below the total, and floats hold every count exactly, only the last report of the stretch can
// show; otherwise it goes character by character.
void LuaTextReader::ReportRange(std::size_t begin, std::size_t end, std::uint64_t units) {
  constexpr std::uint64_t kExactInFloat = std::uint64_t{1} << 24;
  if (top_.m_uTotalParse < kExactInFloat && count_ + units < top_.m_uTotalParse) {
    Report(units);
    return;
  }
  for (std::size_t at = begin; at < end; ++at) {
    if (const std::uint64_t one = Utf16Units(text_[at])) Report(one);
  }
}

void LuaTextReader::Report(std::uint64_t counted) {
  count_ += counted;
  if (static_cast<float>(count_) < static_cast<float>(top_.m_uTotalParse)) {
    Deliver(static_cast<float>(count_));
  }
}

// Every character is counted at most once, so only a walk that counted them all completes.
void LuaTextReader::Finish(std::uint64_t counted) {
  if (counted != 0 && counted == top_.m_uTotalParse) Deliver(static_cast<float>(counted));
}

void LuaTextReader::Deliver(float value) {
  UpdateResult& sink = top_.m_pParseUpdate;
  if (sink && sink(value)) sink = nullptr;
}

}  // namespace Common::Utils
