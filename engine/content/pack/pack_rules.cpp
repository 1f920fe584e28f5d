/*
 * Reads pack.json into PackRules and decides which bundle an asset key belongs to. ReadPackRules
 * checks the file from the top down and hands its parts to ReadRule and ReadLegacyRules; the first
 * mistake ends the reading, so a caller gets complete rules or an error. BundleOf later tries the
 * bundle rules against a key through MatchesGlob, and falls back to the key's folder when none
 * fits.
 */
#include "engine/content/pack/pack_rules.h"

#include <algorithm>
#include <vector>

#include "engine/core/file_io.h"
#include "engine/core/json.h"
#include "engine/core/path_safety.h"

namespace tarnwick::pack {

namespace {

using engine::Expected;
using engine::Json;

// The default shape shows the bundle rules; the legacy reader passes its own, so the message
// quotes an example of the part that is wrong.
engine::Error ShapeError(const std::string& what, const char* shape = kPackRulesShape) {
  return engine::Failure(std::string("pack.json must look like ") + shape + ", but " + what);
}

// A list of texts.
engine::Status ReadTexts(const Json& list, const std::string& where, const char* shape,
                         std::vector<std::string>& texts) {
  if (!list.is_array()) return ShapeError(where + " is not a list", shape);
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string()) {
      return ShapeError(where + "[" + std::to_string(i) + "] is not a text", shape);
    }
    // Texts read before a bad element stay in `texts`, so a caller must drop the list on an error,
    // as those here do.
    texts.push_back(list[i].get<std::string>());
  }
  return {};
}

// Every key of the object is one of `known`.
engine::Status HasOnlyKeys(const Json& object, const std::vector<std::string>& known,
                           const std::string& where, const char* shape = kPackRulesShape) {
  for (const auto& [key, value] : object.items()) {
    // Refusing unknown keys turns a slip such as "includes" into an error; it would otherwise read
    // as a missing "include" and quietly match nothing.
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      return ShapeError(where + " has the unknown key \"" + key + "\"", shape);
    }
  }
  return {};
}

Expected<BundleRule> ReadRule(const Json& bundle, const std::string& where) {
  if (!bundle.is_object()) return ShapeError(where + " is not an object");
  if (auto known = HasOnlyKeys(bundle, {"name", "include"}, where); !known) return known.error();
  auto name = bundle.find("name");
  if (name == bundle.end() || !name->is_string()) {
    return ShapeError(where + ".name is missing or not a text");
  }
  BundleRule rule{name->get<std::string>(), {}};
  if (!engine::IsPlainName(rule.name)) {
    return engine::Failure("pack.json: unsafe bundle name '" + rule.name +
                           "' (a bundle name is ASCII letters, digits, '.', '_' and '-', not "
                           "beginning with '.')");
  }
  // A missing "include" counts as an empty list, which gives a valid rule that matches no key. A
  // null is not missing, and is refused as not being a list.
  if (auto include = ReadTexts(bundle.value("include", Json::array()), where + ".include",
                               kPackRulesShape, rule.include);
      !include) {
    return include.error();
  }
  return rule;
}

Expected<LegacyRules> ReadLegacyRules(const Json& legacy) {
  constexpr const char* shape = kLegacyRulesShape;
  if (!legacy.is_object()) return ShapeError("legacy is not an object", shape);
  if (auto known = HasOnlyKeys(legacy, {"include", "dependencies"}, "legacy", shape); !known) {
    return known.error();
  }
  LegacyRules rules;
  if (auto include =
          ReadTexts(legacy.value("include", Json::array()), "legacy.include", shape, rules.include);
      !include) {
    return include.error();
  }
  // The value needs a name of its own because items() refers to the object it is called on and
  // must not outlive it.
  const Json dependencies = legacy.value("dependencies", Json::object());
  if (!dependencies.is_object()) return ShapeError("legacy.dependencies is not an object", shape);
  for (const auto& [bundle, names] : dependencies.items()) {
    // Only the shape is checked here. Whether the named bundles exist is known once the assets are
    // grouped, so PlanLegacyBundles checks that.
    if (auto read =
            ReadTexts(names, "legacy.dependencies." + bundle, shape, rules.dependencies[bundle]);
        !read) {
      return read.error();
    }
  }
  return rules;
}

}  // namespace

Expected<PackRules> ReadPackRules(const std::filesystem::path& file) {
  PackRules rules;
  Expected<std::string> text = engine::ReadWholeFile(file);
  if (!text) {
    // Only a file that is not there means "no rules"; any other read error is passed on, so an
    // unreadable pack.json is not mistaken for a missing one.
    if (text.error().IsNotFound()) return rules;
    return text.error();
  }
  // With exceptions turned off, broken text gives a discarded value, which has to be tested before
  // anything is looked up in it.
  const Json json = Json::parse(*text, nullptr, false);
  if (json.is_discarded()) return engine::Failure("pack.json is not JSON");
  if (!json.is_object()) return ShapeError("it is not an object");
  if (auto known = HasOnlyKeys(json, {"bundles", "legacy"}, "the top level"); !known) {
    return known.error();
  }
  const Json bundles = json.value("bundles", Json::array());
  if (!bundles.is_array()) return ShapeError("bundles is not a list");
  for (size_t i = 0; i < bundles.size(); ++i) {
    Expected<BundleRule> rule = ReadRule(bundles[i], "bundles[" + std::to_string(i) + "]");
    if (!rule) return rule.error();
    rules.bundles.push_back(std::move(*rule));
  }
  // The key's presence decides: "legacy": {} sets rules that include nothing, while leaving the
  // key out leaves `legacy` unset.
  if (auto legacy = json.find("legacy"); legacy != json.end()) {
    Expected<LegacyRules> read = ReadLegacyRules(*legacy);
    if (!read) return read.error();
    rules.legacy = std::move(*read);
  }
  return rules;
}

bool MatchesGlob(const std::string& pattern, const std::string& path) {
  // Row `from` says, for every `at`, whether pattern[from...] matches path[at...]; rows are
  // filled from the pattern's end to its start, so a star costs the path's length once instead
  // of trying every split again (which is exponential in the number of stars).
  const size_t length = path.size();
  // Rows from + 1 ... from + 3 are all a pattern position needs ("**/" is the longest token).
  std::vector<std::vector<char>> rows(4, std::vector<char>(length + 1, 0));
  // Four rows are reused in turn, so row from + 4 is overwritten by row `from`; a token reaching
  // further ahead would need more rows.
  auto row = [&](size_t from) -> std::vector<char>& { return rows[from % rows.size()]; };
  for (size_t from = pattern.size() + 1; from-- > 0;) {
    std::vector<char>& matches = row(from);
    if (from == pattern.size()) {
      std::fill(matches.begin(), matches.end(), 0);
      // With no pattern left, only the end of the path matches, so an empty pattern matches just
      // an empty path.
      matches[length] = 1;
      continue;
    }
    const bool folders = pattern.compare(from, 2, "**") == 0;
    const size_t rest =
        folders ? from + (pattern.size() > from + 2 && pattern[from + 2] == '/' ? 3 : 2) : from + 1;
    const std::vector<char>& after = row(rest);
    const char token = pattern[from];
    // The path is walked backwards because a star reads matches[at + 1] from its own row, which
    // must already hold this row's value and not that of the row it replaces.
    for (size_t at = length + 1; at-- > 0;) {
      if (folders) {
        // Either the token ends here and the rest matches, or it takes one more character and goes
        // on.
        matches[at] = after[at] || (at < length && matches[at + 1]);
      } else if (token == '*') {
        matches[at] = after[at] || (at < length && path[at] != '/' && matches[at + 1]);
      } else {
        const bool one = at < length && (token == '?' ? path[at] != '/' : token == path[at]);
        // `one` is false at the path's end, which keeps at + 1 inside the row.
        matches[at] = one && after[at + 1];
      }
    }
  }
  return row(0)[0];
}

std::string BundleOf(const std::string& key, const std::vector<BundleRule>& rules) {
  for (const BundleRule& rule : rules) {
    for (const std::string& pattern : rule.include) {
      if (MatchesGlob(pattern, key)) return rule.name;
    }
  }
  // The prefix is cut by length alone, so the key must begin with "Assets/".
  // "Assets/Res/UI/bg.txt" leaves "Res/UI/bg.txt", whose first folder "Res" gives the name.
  const std::string inAssets = key.substr(std::string("Assets/").size());
  const size_t slash = inAssets.find('/');
  return slash == std::string::npos ? std::string("assets")
                                    : engine::ToPlainName(inAssets.substr(0, slash));
}

}  // namespace tarnwick::pack
