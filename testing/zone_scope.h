#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testing {

// Sets the process's time zone (TZ) for a scope and restores the previous one.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* previous = std::getenv("TZ")) previous_ = previous;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace testing
