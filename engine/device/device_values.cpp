#include "engine/device/device_values.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "engine/core/file_io.h"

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

std::string Trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

int PhysicalMemoryMegabytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return DeviceValues{}.systemMemorySize;
  return static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
}

}  // namespace

void DeviceValues::AddLowMemoryHandler(std::function<void()> handler) {
  lowMemoryHandlers_.push_back(std::move(handler));
}

void DeviceValues::RaiseLowMemory() const {
  // A handler may add another; that one waits for the next notification.
  const std::vector<std::function<void()>> handlers = lowMemoryHandlers_;
  for (const auto& handler : handlers) handler();
}

std::optional<std::string> RegionOfLocale(std::string_view locale) {
  const std::size_t separator = locale.find_first_of("_-");
  if (separator == std::string_view::npos ||
      locale.substr(0, separator).find_first_of(".@") != std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view rest = locale.substr(separator + 1);
  rest = rest.substr(0, rest.find_first_of(".@_-"));
  if (rest.size() != 2 || !std::isalpha(static_cast<unsigned char>(rest[0])) ||
      !std::isalpha(static_cast<unsigned char>(rest[1]))) {
    return std::nullopt;
  }
  std::string region(rest);
  for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return region;
}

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
  const std::string locale = FirstSetVariable({"LC_ALL", "LC_MESSAGES", "LANG"});
  const std::string language = FirstSetVariable({"TARNWICK_SYSTEM_LANGUAGE"});
  values.systemLanguage = language.empty() ? SystemLanguageOfLocale(locale) : language;
  const std::string region = FirstSetVariable({"TARNWICK_REGION"});
  values.region = region.empty() ? RegionOfLocale(locale).value_or(values.region) : region;
  std::string identifier = FirstSetVariable({"TARNWICK_DEVICE_ID"});
  if (identifier.empty()) identifier = Trimmed(ReadWholeFile("/etc/machine-id").value_or(""));
  if (!identifier.empty()) values.deviceUniqueIdentifier = identifier;
  values.systemMemorySize = PhysicalMemoryMegabytes();
  return values;
}

}  // namespace engine
