#include "engine/device/device_values.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

TEST(SystemLanguageOfLocale, NamesTheLanguageOfALocale) {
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

class EnvironmentLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = getenv(name);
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
  static constexpr const char* kNames[] = {"TARNWICK_SYSTEM_LANGUAGE", "LC_ALL", "LC_MESSAGES",
                                           "LANG"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(EnvironmentLanguage, ExplicitSettingWinsThenTheLocaleThenUnknown) {
  EXPECT_EQ(engine::DeviceValues::FromEnvironment().systemLanguage, "Unknown");
  setenv("LANG", "fr_FR.UTF-8", 1);
  EXPECT_EQ(engine::DeviceValues::FromEnvironment().systemLanguage, "French");
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  EXPECT_EQ(engine::DeviceValues::FromEnvironment().systemLanguage, "Japanese");
  setenv("TARNWICK_SYSTEM_LANGUAGE", "ChineseSimplified", 1);
  EXPECT_EQ(engine::DeviceValues::FromEnvironment().systemLanguage, "ChineseSimplified");
  setenv("TARNWICK_SYSTEM_LANGUAGE", "", 1);
  EXPECT_EQ(engine::DeviceValues::FromEnvironment().systemLanguage, "Japanese");
}

}  // namespace
