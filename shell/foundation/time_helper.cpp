#include "shell/foundation/time_helper.h"

#include <fmt/format.h>

#include <cmath>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "engine/core/world.h"

namespace Common::Utils {

namespace {

using Clock = std::chrono::system_clock;
using Instant = Clock::time_point;
using LocalInstant = std::chrono::local_time<Instant::duration>;

Instant Now() { return engine::World::Current().GetTime().WallClockNow(); }

// The offset from UTC that the process's time-zone rules give at `instant`.
std::chrono::seconds OffsetAt(Instant instant) {
  // localtime_r, unlike localtime, need not notice a changed TZ without this.
  tzset();
  std::time_t seconds = Clock::to_time_t(std::chrono::floor<std::chrono::seconds>(instant));
  std::tm fields{};
  // Only an instant beyond the years std::tm can hold fails; treat it as UTC.
  if (localtime_r(&seconds, &fields) == nullptr) return std::chrono::seconds{0};
  return std::chrono::seconds{fields.tm_gmtoff};
}

LocalInstant ToLocal(Instant instant) {
  return LocalInstant{instant.time_since_epoch() + OffsetAt(instant)};
}

LocalInstant LocalEpoch() {
  Instant epoch{TimeHelper::dtOriginTime.Time().time_since_epoch()};
  return ToLocal(epoch);
}

DateTime LocalNow() {
  return DateTime{std::chrono::floor<std::chrono::milliseconds>(ToLocal(Now()))};
}

template <class Unit>
double UtcStampIn() {
  return static_cast<double>(std::chrono::duration_cast<Unit>(Now().time_since_epoch()).count());
}

template <class Unit>
double RoundedHalfToEven(Instant::duration span) {
  return static_cast<double>(std::chrono::round<Unit>(span).count());
}

std::optional<double> MillisecondsPer(TimeHelper::TimeType timeType) {
  switch (timeType) {
    case TimeHelper::TimeType::Millisecond:
      return 1;
    case TimeHelper::TimeType::Second:
      return 1000;
    case TimeHelper::TimeType::Minute:
      return 60'000;
    case TimeHelper::TimeType::Hour:
      return 3'600'000;
    case TimeHelper::TimeType::Day:
      return 86'400'000;
  }
  return std::nullopt;
}

constexpr DateTime kFirstDateTime{1, 1, 1};
constexpr DateTime kEndOfDateTimes{10000, 1, 1};

std::chrono::local_days DayOf(DateTime::TimePoint time) {
  return std::chrono::floor<std::chrono::days>(time);
}

std::chrono::year_month_day DateOf(DateTime::TimePoint time) {
  return std::chrono::year_month_day{DayOf(time)};
}

std::chrono::hh_mm_ss<std::chrono::milliseconds> TimeOfDayOf(DateTime::TimePoint time) {
  return std::chrono::hh_mm_ss{time - DayOf(time)};
}

}  // namespace

int DateTime::Year() const { return static_cast<int>(DateOf(time_).year()); }
int DateTime::Month() const {
  return static_cast<int>(static_cast<unsigned>(DateOf(time_).month()));
}
int DateTime::Day() const { return static_cast<int>(static_cast<unsigned>(DateOf(time_).day())); }
int DateTime::Hour() const { return static_cast<int>(TimeOfDayOf(time_).hours().count()); }
int DateTime::Minute() const { return static_cast<int>(TimeOfDayOf(time_).minutes().count()); }
int DateTime::Second() const { return static_cast<int>(TimeOfDayOf(time_).seconds().count()); }
int DateTime::Millisecond() const {
  return static_cast<int>(TimeOfDayOf(time_).subseconds().count());
}

double TimeHelper::GetCurrentTimeStampMillisecond() {
  return UtcStampIn<std::chrono::milliseconds>();
}
double TimeHelper::GetCurrentTimeStampSecond() { return UtcStampIn<std::chrono::seconds>(); }
double TimeHelper::GetCurrentTimeStampMinute() { return UtcStampIn<std::chrono::minutes>(); }
double TimeHelper::GetCurrentTimeStampHour() { return UtcStampIn<std::chrono::hours>(); }
double TimeHelper::GetCurrentTimeStampDay() { return UtcStampIn<std::chrono::days>(); }

double TimeHelper::GetCurrentTimeStamp(TimeType timeType) {
  Instant::duration span = ToLocal(Now()) - LocalEpoch();
  switch (timeType) {
    case TimeType::Millisecond:
      return std::chrono::duration<double, std::milli>(span).count();
    case TimeType::Second:
      return RoundedHalfToEven<std::chrono::seconds>(span);
    case TimeType::Minute:
      return RoundedHalfToEven<std::chrono::minutes>(span);
    case TimeType::Hour:
      return RoundedHalfToEven<std::chrono::hours>(span);
    case TimeType::Day:
      return RoundedHalfToEven<std::chrono::days>(span);
  }
  return 0;
}

DateTime TimeHelper::GetTimeWithTimeSpan(double timeDif, TimeType timeType) {
  auto epoch = std::chrono::floor<std::chrono::milliseconds>(LocalEpoch());
  std::optional<double> perUnit = MillisecondsPer(timeType);
  if (!perUnit) return DateTime{epoch};
  // Checked as a double first: a huge or NaN `timeDif` must not reach an integer conversion.
  double milliseconds =
      static_cast<double>(epoch.time_since_epoch().count()) + std::round(timeDif * *perUnit);
  if (!(milliseconds >= kFirstDateTime.Time().time_since_epoch().count() &&
        milliseconds < kEndOfDateTimes.Time().time_since_epoch().count())) {
    throw std::out_of_range(
        fmt::format("GetTimeWithTimeSpan: {0} lies outside the years 1 to 9999", timeDif));
  }
  return DateTime{
      DateTime::TimePoint{std::chrono::milliseconds{static_cast<std::int64_t>(milliseconds)}}};
}

std::string TimeHelper::GetCurrentDateWithYMD() {
  DateTime now = LocalNow();
  return fmt::format("{:04}{:02}{:02}", now.Year(), now.Month(), now.Day());
}

std::string TimeHelper::GetCurrentDateWithYMDHMS() {
  DateTime now = LocalNow();
  return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}", now.Year(), now.Month(), now.Day(),
                     now.Hour(), now.Minute(), now.Second());
}

std::string TimeHelper::GetSysTimeZone() {
  std::chrono::seconds offset = OffsetAt(Now());
  return fmt::format("GMT{}{}", offset < offset.zero() ? '-' : '+',
                     std::abs(std::chrono::duration_cast<std::chrono::hours>(offset).count()));
}

std::int32_t TimeHelper::GetSysGMTTimeZone() {
  return static_cast<std::int32_t>(
      std::chrono::duration_cast<std::chrono::hours>(OffsetAt(Now())).count());
}

double TimeHelper::FuncCostTime(const std::function<void()>& _func) {
  Instant start = Now();
  _func();
  return std::chrono::duration<double, std::milli>(Now() - start).count();
}

}  // namespace Common::Utils
