#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace Common::Utils {

// A wall-clock date and time to the millisecond with no time zone attached: what a clock on the
// wall shows. The fields given to the constructor must form a valid date.
class DateTime {
 public:
  using TimePoint = std::chrono::local_time<std::chrono::milliseconds>;

  // 1970-01-01 00:00:00.000.
  constexpr DateTime() = default;
  constexpr explicit DateTime(TimePoint time) : time_(time) {}
  constexpr DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                     int millisecond = 0)
      : time_(std::chrono::local_days{std::chrono::year{year} /
                                      std::chrono::month{static_cast<unsigned>(month)} /
                                      std::chrono::day{static_cast<unsigned>(day)}} +
              std::chrono::hours{hour} + std::chrono::minutes{minute} +
              std::chrono::seconds{second} + std::chrono::milliseconds{millisecond}) {}

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  int Millisecond() const;
  constexpr TimePoint Time() const { return time_; }

  friend constexpr bool operator==(const DateTime&, const DateTime&) = default;

 private:
  TimePoint time_{};
};

// Time stamps, local dates as compact texts, the time-zone offset and the duration of a call.
// "Now" is always the current World's wall clock, so a replaced clock makes every result exact.
// "Local" follows the process's time-zone rules (TZ and the system tz database).
class TimeHelper {
 public:
  enum class TimeType : std::int32_t { Millisecond = 0, Second = 1, Minute = 2, Hour = 3, Day = 4 };

  static constexpr DateTime dtOriginTime{1970, 1, 1};

  TimeHelper() = delete;

  // Whole units since 1970-01-01 00:00:00 UTC, truncated toward zero.
  static double GetCurrentTimeStampMillisecond();
  static double GetCurrentTimeStampSecond();
  static double GetCurrentTimeStampMinute();
  static double GetCurrentTimeStampHour();
  static double GetCurrentTimeStampDay();

  // The span from the local epoch (dtOriginTime read as UTC, shown as local wall-clock time) to
  // the local wall-clock time now: milliseconds with their fraction, other units rounded half to
  // even. Both ends are local, so the span differs from the UTC stamp when the offset in force
  // now differs from the one in force at the epoch. 0 for a value outside TimeType.
  static double GetCurrentTimeStamp(TimeType timeType = TimeType::Second);

  // The local epoch plus `timeDif` units, rounded to the nearest millisecond; the local epoch
  // itself for a value outside TimeType. Throws std::out_of_range when the result would fall
  // outside the years 1 to 9999.
  static DateTime GetTimeWithTimeSpan(double timeDif, TimeType timeType = TimeType::Second);

  // The local date now as "yyyyMMdd" and the local date and time as "yyyyMMddHHmmss".
  static std::string GetCurrentDateWithYMD();
  static std::string GetCurrentDateWithYMDHMS();

  // The local offset from UTC now in whole hours, minutes dropped: "GMT+5" for +5:30, "GMT-3"
  // for -3:30, "GMT+0" for UTC. The sign is the offset's own, so -0:30 gives "GMT-0".
  static std::string GetSysTimeZone();
  static std::int32_t GetSysGMTTimeZone();

  // Runs `_func` and returns the wall-clock milliseconds it took, fraction kept.
  static double FuncCostTime(const std::function<void()>& _func);
};

}  // namespace Common::Utils
