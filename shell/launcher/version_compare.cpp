/*
 * Turns a version text into one integer in two stages: split it into digit runs, then add the runs
 * up by weight, clamping at each stage.
 */
#include "shell/launcher/version_compare.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace Game {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

// Clamping after every digit keeps the next value * 10 far inside 64 bits, however long the run.
std::int64_t SaturatedRun(const std::string& run) {
  std::int64_t value = 0;
  for (char digit : run) value = std::min(kMax, value * 10 + (digit - '0'));
  return value;
}

}  // namespace

std::vector<std::string> VersionDigitRuns(const std::string& version) {
  std::vector<std::string> runs;
  std::string current;
  for (char c : version) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      current += c;
    } else if (!current.empty()) {
      runs.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) runs.push_back(std::move(current));
  return runs;
}

std::int32_t VersionNumber(const std::string& version) {
  std::int64_t sum = 0;
  std::int64_t weight = 10000;
  for (const std::string& run : VersionDigitRuns(version)) {
    sum = std::min(kMax, sum + std::min(kMax, SaturatedRun(run) * weight));
    // The weights go 10000, 100, 1; the next division gives 0, so the lower bound keeps later runs
    // counting.
    weight = std::max<std::int64_t>(1, weight / 100);
  }
  return static_cast<std::int32_t>(sum);
}

}  // namespace Game
