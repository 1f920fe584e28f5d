#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// A direct scan of JSON in the compact form our writers give (no white space, keys in their
// order, texts of printable ASCII without quotes or escapes). Each step says whether the text
// goes on as expected; a reader of such a form gives up at the first miss and hands the text to
// the full parser, which reads every other form and words every refusal.
class CompactJsonScan {
 public:
  explicit CompactJsonScan(std::string_view text) : text_(text) {}

  // Whether `expected` comes next; passes over it when it does.
  bool Take(std::string_view expected) {
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }

  // Whether a plain text comes next; passes over it into `out` when it does.
  bool Text(std::string& out) {
    if (!Take("\"")) return false;
    const std::size_t close = text_.find('"', at_);
    if (close == std::string_view::npos) return false;
    const std::string_view text = text_.substr(at_, close - at_);
    // Looked at as a whole, without a branch per character.
    bool plain = true;
    for (const char c : text) plain &= kPlain[static_cast<unsigned char>(c)];
    if (!plain) return false;
    out.assign(text);
    at_ = close + 1;
    return true;
  }

  // Whether, after a list's "[", its items (each read by `item`, which says whether it read one)
  // follow, separated by commas, and a "]" closes it; passes over them when they do.
  template <class Item>
  bool ListRest(Item&& item) {
    if (Take("]")) return true;
    do {
      if (!item()) return false;
    } while (Take(","));
    return Take("]");
  }

  bool AtEnd() const { return at_ == text_.size(); }
  std::string_view Whole() const { return text_; }

 private:
  // The characters a plain text holds: printable ASCII but the backslash (the closing quote
  // ends the text before it is looked at).
  static constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c <= 0x7E; ++c) plain[c] = c != '\\';
    return plain;
  }();

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace engine
