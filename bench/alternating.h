#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "bench/median.h"

namespace bench {

// The calling thread's processor time: for sides that run so long that most batches would be
// interrupted on a loaded machine, where time spent waiting must not count. Reading it costs a
// system call, too much for short batches.
struct ThreadCpuClock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<ThreadCpuClock>;
  static time_point now() {
    timespec spec{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
    return time_point(std::chrono::seconds(spec.tv_sec) + std::chrono::nanoseconds(spec.tv_nsec));
  }
};

// The time `run` takes by `Clock`, in milliseconds.
template <class Clock, class Run>
double Milliseconds(Run&& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor time `run` takes on the calling thread, in milliseconds.
template <class Run>
double ProcessorMilliseconds(Run&& run) {
  return Milliseconds<ThreadCpuClock>(std::forward<Run>(run));
}

// The wall time `run` takes, in milliseconds: for a side whose work is not all on this thread.
template <class Run>
double WallMilliseconds(Run&& run) {
  return Milliseconds<std::chrono::steady_clock>(std::forward<Run>(run));
}

// Times `hot` and its peer in alternating batches of `batch` calls each, so that a change in the
// machine's load falls on both alike. Each side's counter ("<name>_ns") is its median batch per
// call (a batch the scheduler interrupted does not count), "ratio" the hot side's over the peer's.
template <class Clock = std::chrono::steady_clock, class Hot, class Peer>
void TimeAlternating(benchmark::State& state, int batch, const std::string& hotName, Hot&& hot,
                     const std::string& peerName, Peer&& peer) {
  std::vector<double> hotTimes;
  std::vector<double> peerTimes;
  const auto perCall = [batch](typename Clock::time_point from, typename Clock::time_point to) {
    return std::chrono::duration<double, std::nano>(to - from).count() / batch;
  };
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < batch; ++i) hot();
    const auto middle = Clock::now();
    for (int i = 0; i < batch; ++i) peer();
    const auto end = Clock::now();
    hotTimes.push_back(perCall(start, middle));
    peerTimes.push_back(perCall(middle, end));
  }
  const double hotNs = Median(std::move(hotTimes));
  const double peerNs = Median(std::move(peerTimes));
  state.counters[hotName + "_ns"] = hotNs;
  state.counters[peerName + "_ns"] = peerNs;
  state.counters["ratio"] = hotNs / peerNs;
}

}  // namespace bench
