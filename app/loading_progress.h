#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tarnwick {

// What the launcher's loading view shows: its bar as a percentage and the line under it.
struct LoadingState {
  float percent = 0.0f;
  std::string line;

  bool operator==(const LoadingState&) const = default;
};

// The loading view ("Launcher" below the views' panel of the UI canvas) of the current World; none
// while there is none.
std::optional<LoadingState> ReadLoadingView();

// The megabytes done and in all of a progress line holding "D/TMB" ("2.50/10.00MB(25%)").
struct Megabytes {
  double done = 0.0;
  double total = 0.0;
};
std::optional<Megabytes> MegabytesOf(const std::string& line);

// The runner's account of the loading view: the bar, the percentage, the megabytes and the rate
// (from the megabytes' change over wall-clock time) and the view's line. On a terminal it is one
// line drawn again in place whenever it changes; otherwise a changed state is written as a line
// of its own at most once a second.
class ProgressReporter {
 public:
  using Clock = std::chrono::steady_clock;
  using Write = std::function<void(const std::string& text)>;

  ProgressReporter(bool terminal, Write write) : terminal_(terminal), write_(std::move(write)) {}

  void Show(const std::optional<LoadingState>& state, Clock::time_point now);
  // Takes the live line off the terminal before other output; Show draws it again.
  void Clear();

 private:
  std::string Describe(const LoadingState& state, Clock::time_point now);

  bool terminal_;
  Write write_;
  std::optional<LoadingState> shown_;
  bool drawn_ = false;
  std::optional<Clock::time_point> lastWritten_;
  std::optional<std::pair<Clock::time_point, double>> rateStart_;  // when, and megabytes done
  std::optional<double> rate_;
};

}  // namespace tarnwick
