#include "shell/foundation/time_helper.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "testing/test_world.h"
#include "testing/zone_scope.h"

namespace Common::Utils {

// Readable failures for comparisons of DateTime values.
static void PrintTo(const DateTime& value, std::ostream* out) {
  *out << fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", value.Year(), value.Month(),
                      value.Day(), value.Hour(), value.Minute(), value.Second(),
                      value.Millisecond());
}

namespace {

using namespace std::chrono_literals;
using std::chrono::sys_days;
using Instant = std::chrono::system_clock::time_point;
using TimeType = TimeHelper::TimeType;

const Instant kEpoch = sys_days{1970y / 1 / 1};
const Instant kLeapDay = sys_days{2024y / 2 / 29} + 13h + 45min + 30s + 250ms;

using testing::ZoneScope;

class TimeHelperTest : public ::testing::Test {
 protected:
  void SetClock(Instant now) {
    now_ = now;
    world_->GetTime().SetWallClock([this] { return now_; });
  }

  testing::TestWorld world_;
  Instant now_;
};

TEST(DateTime, SplitsIntoWallClockFields) {
  DateTime late(2024, 2, 29, 23, 59, 59, 999);
  EXPECT_EQ(late.Year(), 2024);
  EXPECT_EQ(late.Month(), 2);
  EXPECT_EQ(late.Day(), 29);
  EXPECT_EQ(late.Hour(), 23);
  EXPECT_EQ(late.Minute(), 59);
  EXPECT_EQ(late.Second(), 59);
  EXPECT_EQ(late.Millisecond(), 999);
  // Before 1970 the fields still count forward from midnight of their own day.
  DateTime justBefore{DateTime::TimePoint{-1ms}};
  EXPECT_EQ(justBefore, DateTime(1969, 12, 31, 23, 59, 59, 999));
  EXPECT_EQ(justBefore.Hour(), 23);
  EXPECT_EQ(justBefore.Millisecond(), 999);
  EXPECT_EQ(TimeHelper::dtOriginTime, DateTime());
}

TEST_F(TimeHelperTest, TimeZoneIsTheOffsetNowInWholeHours) {
  struct Case {
    const char* zone;
    Instant now;
    const char* name;
    int hours;
  };
  const Case cases[] = {
      {"Asia/Kolkata", sys_days{2024y / 1 / 15}, "GMT+5", 5},
      {"America/St_Johns", sys_days{2024y / 1 / 15}, "GMT-3", -3},
      {"UTC", sys_days{2024y / 1 / 15}, "GMT+0", 0},
      {"America/New_York", sys_days{2024y / 1 / 15}, "GMT-5", -5},
      {"America/New_York", sys_days{2024y / 7 / 1}, "GMT-4", -4},
      // Half an hour behind UTC: no whole hour, but the sign is kept.
      {"<-0030>0:30", sys_days{2024y / 1 / 15}, "GMT-0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    ZoneScope zone(c.zone);
    SetClock(c.now);
    EXPECT_EQ(TimeHelper::GetSysTimeZone(), c.name);
    EXPECT_EQ(TimeHelper::GetSysGMTTimeZone(), c.hours);
  }
}

TEST_F(TimeHelperTest, UtcStampsTruncateTowardZeroWhateverTheZone) {
  struct Case {
    Instant now;
    double milliseconds, seconds, minutes, hours, days;
  };
  const Case cases[] = {
      {kEpoch + 1999ms + 999us, 1999, 1, 0, 0, 0},
      {kEpoch - 1500ms, -1500, -1, 0, 0, 0},
      {kEpoch - 90min - 1us, -5'400'000, -5400, -90, -1, 0},
      {kLeapDay, 1'709'214'330'250, 1'709'214'330, 28'486'905, 474'781, 19'782},
  };
  ZoneScope zone("Asia/Kolkata");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.milliseconds);
    SetClock(c.now);
    EXPECT_EQ(TimeHelper::GetCurrentTimeStampMillisecond(), c.milliseconds);
    EXPECT_EQ(TimeHelper::GetCurrentTimeStampSecond(), c.seconds);
    EXPECT_EQ(TimeHelper::GetCurrentTimeStampMinute(), c.minutes);
    EXPECT_EQ(TimeHelper::GetCurrentTimeStampHour(), c.hours);
    EXPECT_EQ(TimeHelper::GetCurrentTimeStampDay(), c.days);
  }
}

TEST_F(TimeHelperTest, LocalSpanRoundsHalvesToEvenAndKeepsMillisecondFractions) {
  struct Case {
    Instant::duration span;
    TimeType type;
    double expected;
  };
  const Case cases[] = {
      {2500ms, TimeType::Second, 2},
      {3500ms, TimeType::Second, 4},
      {2501ms, TimeType::Second, 3},
      {-2500ms, TimeType::Second, -2},
      {2500ms + 250us, TimeType::Millisecond, 2500.25},
      {90s, TimeType::Minute, 2},
      {150s, TimeType::Minute, 2},
      {90min, TimeType::Hour, 2},
      {60h, TimeType::Day, 2},
      {3500ms, TimeType{5}, 0},
      {3500ms, TimeType{-1}, 0},
  };
  ZoneScope zone("UTC");
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} ns as type {}", c.span.count(), static_cast<int>(c.type)));
    SetClock(kEpoch + c.span);
    EXPECT_EQ(TimeHelper::GetCurrentTimeStamp(c.type), c.expected);
  }
}

TEST_F(TimeHelperTest, LocalSpanMovesWithTheOffsetChangeSinceTheEpoch) {
  struct Case {
    const char* zone;
    Instant now;
    double hoursAheadOfUtcStamp;
  };
  const Case cases[] = {
      {"Europe/Berlin", sys_days{2024y / 7 / 1} + 12h, 1},
      {"Europe/Berlin", sys_days{2024y / 1 / 15} + 12h, 0},
      {"America/New_York", sys_days{2024y / 7 / 1} + 12h, 1},
      // Britain kept summer time all year round in 1970, so its epoch is already an hour ahead.
      {"Europe/London", sys_days{2024y / 7 / 1} + 12h, 0},
      {"Europe/London", sys_days{2024y / 1 / 15} + 12h, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    ZoneScope zone(c.zone);
    SetClock(c.now);
    EXPECT_EQ(
        TimeHelper::GetCurrentTimeStamp(TimeType::Hour) - TimeHelper::GetCurrentTimeStampHour(),
        c.hoursAheadOfUtcStamp);
  }
}

TEST_F(TimeHelperTest, CurrentMillisecondStampGivesTodaysLocalDateTime) {
  ZoneScope zone("Asia/Kolkata");
  SetClock(kLeapDay);
  EXPECT_EQ(TimeHelper::GetTimeWithTimeSpan(TimeHelper::GetCurrentTimeStampMillisecond(),
                                            TimeType::Millisecond),
            DateTime(2024, 2, 29, 19, 15, 30, 250));
}

TEST_F(TimeHelperTest, TimeWithTimeSpanCountsFromTheLocalEpoch) {
  struct Case {
    double timeDif;
    TimeType type;
    DateTime expected;
  };
  const Case cases[] = {
      {0, TimeType::Second, DateTime(1970, 1, 1, 5, 30)},
      {1.5, TimeType::Second, DateTime(1970, 1, 1, 5, 30, 1, 500)},
      {0.75, TimeType::Millisecond, DateTime(1970, 1, 1, 5, 30, 0, 1)},
      {-0.25, TimeType::Minute, DateTime(1970, 1, 1, 5, 29, 45)},
      {1.5, TimeType::Hour, DateTime(1970, 1, 1, 7, 0)},
      {2, TimeType::Day, DateTime(1970, 1, 3, 5, 30)},
      {-1, TimeType::Day, DateTime(1969, 12, 31, 5, 30)},
      {7, TimeType{9}, DateTime(1970, 1, 1, 5, 30)},
      {std::nan(""), TimeType{9}, DateTime(1970, 1, 1, 5, 30)},
  };
  ZoneScope zone("Asia/Kolkata");
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} as type {}", c.timeDif, static_cast<int>(c.type)));
    EXPECT_EQ(TimeHelper::GetTimeWithTimeSpan(c.timeDif, c.type), c.expected);
  }
}

TEST_F(TimeHelperTest, TimeWithTimeSpanRefusesResultsOutsideTheCalendar) {
  ZoneScope zone("UTC");
  const double lastMillisecond = 253'402'300'799'999;
  EXPECT_EQ(TimeHelper::GetTimeWithTimeSpan(lastMillisecond, TimeType::Millisecond),
            DateTime(9999, 12, 31, 23, 59, 59, 999));
  EXPECT_THROW(TimeHelper::GetTimeWithTimeSpan(lastMillisecond + 1, TimeType::Millisecond),
               std::out_of_range);
  EXPECT_THROW(TimeHelper::GetTimeWithTimeSpan(-719'163, TimeType::Day), std::out_of_range);
  EXPECT_THROW(TimeHelper::GetTimeWithTimeSpan(1e300, TimeType::Day), std::out_of_range);
  EXPECT_THROW(TimeHelper::GetTimeWithTimeSpan(std::nan("")), std::out_of_range);
}

TEST_F(TimeHelperTest, CurrentDateTextsShowTheLocalWallClock) {
  struct Case {
    const char* zone;
    Instant now;
    const char* date;
    const char* dateAndTime;
  };
  const Case cases[] = {
      {"Asia/Kolkata", sys_days{2024y / 2 / 29} + 20h + 5min + 9s, "20240301", "20240301013509"},
      {"America/New_York", sys_days{2024y / 1 / 1} + 3h, "20231231", "20231231220000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    ZoneScope zone(c.zone);
    SetClock(c.now);
    EXPECT_EQ(TimeHelper::GetCurrentDateWithYMD(), c.date);
    EXPECT_EQ(TimeHelper::GetCurrentDateWithYMDHMS(), c.dateAndTime);
  }
}

TEST_F(TimeHelperTest, FuncCostTimeMeasuresTheCallOnTheWorldClock) {
  SetClock(kLeapDay);
  int runs = 0;
  double cost = TimeHelper::FuncCostTime([&] {
    ++runs;
    now_ += 1250us;
  });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(cost, 1.25);
}

}  // namespace
}  // namespace Common::Utils
