#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Common::Utils::reference {

// The table reader as it stood before it was rewritten for speed, kept whole as the reference the
// rewrite must agree with on every input: a character-at-a-time strip and walk into a plain tree.
// Entries in the order they were added; the reader only ever adds keys that are absent.
template <class V>
class ReferenceMap {
 public:
  bool Contains(const std::string& key) const { return keys_.contains(key); }
  void Set(const std::string& key, V value) {
    keys_.insert(key);
    entries_.emplace_back(key, std::move(value));
  }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  std::size_t Size() const { return entries_.size(); }

 private:
  std::unordered_set<std::string> keys_;
  std::vector<std::pair<std::string, V>> entries_;
};

struct ReferenceTable {
  ReferenceMap<std::optional<std::string>> m_dictValue;
  ReferenceMap<std::shared_ptr<ReferenceTable>> m_dictTable;
  std::function<bool(float)> m_pParseUpdate;
  std::uint64_t m_uTotalParse = 0;
  std::uint64_t m_uCurrentPares = 0;
  std::int64_t m_iTotalWrite = 0;
};

std::string Strip(std::string_view text);
// Throws std::invalid_argument when braces nest deeper than LuaTextTable::kMaxDepth.
void CheckDepth(std::string_view text);
std::uint64_t Utf16Length(std::string_view text);
void Parse(ReferenceTable& top, std::string_view body);

// The reading entry points over the reference reader: ParseFromString and ParseFromStringEx.
// `sink` receives the progress of the top table as an asynchronous parse reports it.
std::shared_ptr<ReferenceTable> ParseFromString(std::string_view text,
                                                std::function<bool(float)> sink = {});
std::shared_ptr<ReferenceTable> ParseFromStringEx(std::string_view text,
                                                  std::function<bool(float)> sink = {});

}  // namespace Common::Utils::reference
