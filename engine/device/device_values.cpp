#include "engine/device/device_values.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace engine {

namespace {

// ISO 639-1 codes of the languages the engine names; Chinese is told apart by region or script.
constexpr std::array<std::pair<std::string_view, std::string_view>, 41> kLanguages{{
    {"af", "Afrikaans"},  {"ar", "Arabic"},    {"eu", "Basque"},    {"be", "Belarusian"},
    {"bg", "Bulgarian"},  {"ca", "Catalan"},   {"cs", "Czech"},     {"da", "Danish"},
    {"nl", "Dutch"},      {"en", "English"},   {"et", "Estonian"},  {"fo", "Faroese"},
    {"fi", "Finnish"},    {"fr", "French"},    {"de", "German"},    {"el", "Greek"},
    {"he", "Hebrew"},     {"hu", "Hungarian"}, {"is", "Icelandic"}, {"id", "Indonesian"},
    {"it", "Italian"},    {"ja", "Japanese"},  {"ko", "Korean"},    {"lv", "Latvian"},
    {"lt", "Lithuanian"}, {"nb", "Norwegian"}, {"no", "Norwegian"}, {"pl", "Polish"},
    {"pt", "Portuguese"}, {"ro", "Romanian"},  {"ru", "Russian"},   {"sh", "SerboCroatian"},
    {"sk", "Slovak"},     {"sl", "Slovenian"}, {"es", "Spanish"},   {"sv", "Swedish"},
    {"th", "Thai"},       {"tr", "Turkish"},   {"uk", "Ukrainian"}, {"vi", "Vietnamese"},
    {"hi", "Hindi"},
}};

std::string ChineseOf(std::string_view rest) {
  for (std::string_view traditional : {"TW", "HK", "MO", "Hant"}) {
    if (rest.find(traditional) != std::string_view::npos) return "ChineseTraditional";
  }
  for (std::string_view simplified : {"CN", "SG", "Hans"}) {
    if (rest.find(simplified) != std::string_view::npos) return "ChineseSimplified";
  }
  return "Chinese";
}

std::string FirstSetVariable(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

std::string SystemLanguageOfLocale(std::string_view locale) {
  const std::size_t end = locale.find_first_of("_-.@");
  const std::string_view code = locale.substr(0, end);
  const std::string_view rest = end == std::string_view::npos ? "" : locale.substr(end);
  if (code == "zh") return ChineseOf(rest);
  for (const auto& [iso, name] : kLanguages) {
    if (iso == code) return std::string(name);
  }
  return "Unknown";
}

DeviceValues DeviceValues::FromEnvironment() {
  DeviceValues values;
  const std::string chosen = FirstSetVariable({"TARNWICK_SYSTEM_LANGUAGE"});
  values.systemLanguage =
      chosen.empty() ? SystemLanguageOfLocale(FirstSetVariable({"LC_ALL", "LC_MESSAGES", "LANG"}))
                     : chosen;
  return values;
}

}  // namespace engine
