#include "app/loading_progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using Clock = ProgressReporter::Clock;

TEST(MegabytesOf, FindsTheDoneAndTotalMegabytesOfAProgressLine) {
  auto both = MegabytesOf("Downloading 2.50/10.00MB(25%)");
  ASSERT_TRUE(both);
  EXPECT_DOUBLE_EQ(both->done, 2.5);
  EXPECT_DOUBLE_EQ(both->total, 10.0);
  EXPECT_TRUE(MegabytesOf("12/30MB"));
  EXPECT_FALSE(MegabytesOf("Checking for updates"));
  EXPECT_FALSE(MegabytesOf("Verifying 12.34%"));
}

class ProgressReporterTest : public ::testing::Test {
 protected:
  ProgressReporter Reporter(bool terminal) {
    return ProgressReporter(terminal, [this](const std::string& text) { written.push_back(text); });
  }

  std::vector<std::string> written;
  Clock::time_point start = Clock::now();
};

TEST_F(ProgressReporterTest, OffATerminalAChangedStateIsALineAtMostOnceASecond) {
  ProgressReporter reporter = Reporter(false);
  reporter.Show(LoadingState{0, "Checking for updates"}, start);
  reporter.Show(LoadingState{0, "Checking for updates"}, start + 2s);  // unchanged
  reporter.Show(LoadingState{10, "Downloading 1.00/10.00MB(10%)"}, start + 2500ms);
  reporter.Show(LoadingState{20, "Downloading 2.00/10.00MB(20%)"}, start + 3s);  // too soon
  reporter.Show(LoadingState{60, "Downloading 6.00/10.00MB(60%)"}, start + 3600ms);
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0], "tarnwick: loading [....................] 0.00%  Checking for updates\n");
  EXPECT_EQ(written[1],
            "tarnwick: loading [##..................] 10.00% 1.00/10.00 MB  "
            "Downloading 1.00/10.00MB(10%)\n");
  // 5 MB more in 1.1 s.
  EXPECT_EQ(written[2],
            "tarnwick: loading [############........] 60.00% 6.00/10.00 MB 4.55 MB/s  "
            "Downloading 6.00/10.00MB(60%)\n");
}

TEST_F(ProgressReporterTest, OnATerminalItIsOneLineDrawnInPlace) {
  ProgressReporter reporter = Reporter(true);
  reporter.Show(LoadingState{50, "Loading"}, start);
  reporter.Show(LoadingState{50, "Loading"}, start + 10ms);
  reporter.Clear();
  reporter.Show(LoadingState{50, "Loading"}, start + 20ms);
  reporter.Show(std::nullopt, start + 30ms);
  EXPECT_EQ(written, (std::vector<std::string>{
                         "\r\033[K[##########..........] 50.00%  Loading", "\r\033[K",
                         "\r\033[K[##########..........] 50.00%  Loading", "\r\033[K"}));
}

}  // namespace
}  // namespace tarnwick
