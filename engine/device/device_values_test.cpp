/*
 * Checks how locale names and environment variables turn into a language, a region and a device
 * identifier, and that low-memory handlers run. The locale tests are tables run through functions
 * that take only the locale text. The environment tests change state shared by the whole process,
 * so their fixture clears the variables first and puts them back afterwards. Within such a test
 * the settings pile up, which makes the order of the steps part of what is checked.
 */
#include "engine/device/device_values.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(SystemLanguageOfLocale, NamesTheLanguageOfALocale) {
  // Codeset and modifier suffixes do not affect the name. For Chinese the territory or script
  // picks the variant, and a bare "zh" stays plain "Chinese".
  const std::pair<const char*, const char*> cases[] = {
      {"en_US.UTF-8", "English"},
      {"de", "German"},
      {"zh_CN.UTF-8", "ChineseSimplified"},
      {"zh_TW", "ChineseTraditional"},
      {"zh-Hant", "ChineseTraditional"},
      {"zh", "Chinese"},
      {"pt_BR.UTF-8@euro", "Portuguese"},
      {"C", "Unknown"},
      {"POSIX", "Unknown"},
      {"", "Unknown"},
      {"xx_YY", "Unknown"},
  };
  for (const auto& [locale, name] : cases)
    EXPECT_EQ(engine::SystemLanguageOfLocale(locale), name) << locale;
}

TEST(RegionOfLocale, TakesTheTwoLetterTerritory) {
  // The result is upper case even for "zh-tw". A four-letter part such as "Hant" is a script and
  // an empty one is nothing, so neither counts as a region.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"en_GB.UTF-8", "GB"},     {"pt_BR", "BR"},           {"sr_RS@latin", "RS"},
      {"zh-tw", "TW"},           {"zh-Hant", std::nullopt}, {"de", std::nullopt},
      {"C.UTF-8", std::nullopt}, {"", std::nullopt},        {"en_", std::nullopt},
  };
  for (const auto& [locale, region] : cases)
    EXPECT_EQ(engine::RegionOfLocale(locale), region) << locale;
}

TEST(DeviceValues, EveryLowMemoryHandlerRunsOnEachNotification) {
  engine::DeviceValues device;
  int calls = 0;
  // Captures by reference, so both registered copies raise the same counter: 2 after the first
  // notification, 4 after the second.
  auto count = [&] { ++calls; };
  device.AddLowMemoryHandler(count);
  device.AddLowMemoryHandler(count);
  device.RaiseLowMemory();
  EXPECT_EQ(calls, 2);
  device.RaiseLowMemory();
  EXPECT_EQ(calls, 4);
}

class EnvironmentLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = getenv(name);
      // The text is copied before unsetenv, which may invalidate the pointer from getenv. No value
      // records a variable that was unset, as distinct from one set to "".
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
  }
  // A variable read by FromEnvironment but absent here would let the host machine's settings into
  // the results.
  static constexpr const char* kNames[] = {"TARNWICK_SYSTEM_LANGUAGE",
                                           "TARNWICK_REGION",
                                           "TARNWICK_DEVICE_ID",
                                           "LC_ALL",
                                           "LC_MESSAGES",
                                           "LANG"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(EnvironmentLanguage, ExplicitSettingWinsThenTheLocaleThenUnknown) {
  EXPECT_EQ(engine::DeviceValues::FromEnvironment().systemLanguage, "Unknown");
  setenv("LANG", "fr_FR.UTF-8", 1);
  EXPECT_EQ(engine::DeviceValues::FromEnvironment().systemLanguage, "French");
  // LANG still says French here, so this shows that LC_ALL outranks it.
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  EXPECT_EQ(engine::DeviceValues::FromEnvironment().systemLanguage, "Japanese");
  setenv("TARNWICK_SYSTEM_LANGUAGE", "ChineseSimplified", 1);
  EXPECT_EQ(engine::DeviceValues::FromEnvironment().systemLanguage, "ChineseSimplified");
  // An empty setting counts as unset, so the answer falls back to LC_ALL.
  setenv("TARNWICK_SYSTEM_LANGUAGE", "", 1);
  EXPECT_EQ(engine::DeviceValues::FromEnvironment().systemLanguage, "Japanese");
}

TEST_F(EnvironmentLanguage, RegionAndDeviceIdentifierComeFromTheirSettingOrTheSystem) {
  // With no locale or setting, the region must equal that of a default-constructed object.
  const engine::DeviceValues defaults;
  EXPECT_EQ(engine::DeviceValues::FromEnvironment().region, defaults.region);
  setenv("LANG", "de_AT.UTF-8", 1);
  EXPECT_EQ(engine::DeviceValues::FromEnvironment().region, "AT");
  setenv("TARNWICK_REGION", "IR", 1);
  EXPECT_EQ(engine::DeviceValues::FromEnvironment().region, "IR");

  EXPECT_FALSE(engine::DeviceValues::FromEnvironment().deviceUniqueIdentifier.empty());
  setenv("TARNWICK_DEVICE_ID", "phone-7", 1);
  EXPECT_EQ(engine::DeviceValues::FromEnvironment().deviceUniqueIdentifier, "phone-7");
  EXPECT_GT(engine::DeviceValues::FromEnvironment().systemMemorySize, 0);
}

}  // namespace
