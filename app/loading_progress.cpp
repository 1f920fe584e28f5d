#include "app/loading_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"
#include "shell/foundation/scene_helper.h"
#include "shell/launcher/base_view.h"

namespace tarnwick {

namespace {

using Common::Utils::SceneHelper;

constexpr int kBarWidth = 20;
// The rate is measured over at least this long, so one frame's burst does not swing it.
constexpr std::chrono::milliseconds kRateWindow(500);

std::string Bar(float percent) {
  const int filled =
      std::clamp(static_cast<int>(std::lround(percent / 100.0f * kBarWidth)), 0, kBarWidth);
  return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]";
}

std::string Formatted(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof(text), format, value);
  return text;
}

}  // namespace

std::optional<LoadingState> ReadLoadingView() {
  const SceneHelper::GO panel = Game::BaseView::ViewPanel();
  const SceneHelper::GO view = SceneHelper::FindChildGO(panel, "Launcher", false);
  if (!view || !view->ActiveInHierarchy()) return std::nullopt;
  LoadingState state;
  if (SceneHelper::GO bar = SceneHelper::FindChildGO(view, "SplashBar")) {
    if (auto slider = bar->GetComponent<engine::Slider>()) state.percent = slider->Value() * 100;
  }
  if (SceneHelper::GO line = SceneHelper::FindChildGO(view, "TxtProgress")) {
    if (auto label = line->GetComponent<engine::RichTextLabel>()) state.line = label->Text();
  }
  return state;
}

std::optional<Megabytes> MegabytesOf(const std::string& line) {
  static const std::regex kMegabytes(R"(([0-9]+(?:\.[0-9]+)?)/([0-9]+(?:\.[0-9]+)?)MB)");
  std::smatch found;
  if (!std::regex_search(line, found, kMegabytes)) return std::nullopt;
  return Megabytes{std::stod(found[1].str()), std::stod(found[2].str())};
}

void ProgressReporter::Show(const std::optional<LoadingState>& state, Clock::time_point now) {
  if (!state) {
    Clear();
    shown_.reset();
    return;
  }
  const bool changed = state != shown_;
  if (terminal_) {
    if (!changed && drawn_) return;
    write_("\r\033[K" + Describe(*state, now));
    drawn_ = true;
  } else {
    if (!changed || (lastWritten_ && now - *lastWritten_ < std::chrono::seconds(1))) return;
    write_("tarnwick: loading " + Describe(*state, now) + "\n");
    lastWritten_ = now;
  }
  shown_ = state;
}

void ProgressReporter::Clear() {
  if (!drawn_) return;
  write_("\r\033[K");
  drawn_ = false;
}

std::string ProgressReporter::Describe(const LoadingState& state, Clock::time_point now) {
  std::string text = Bar(state.percent) + " " + Formatted("%.2f%%", state.percent);
  if (std::optional<Megabytes> megabytes = MegabytesOf(state.line)) {
    if (!rateStart_ || megabytes->done < rateStart_->second) {
      rateStart_.emplace(now, megabytes->done);
    } else if (now - rateStart_->first >= kRateWindow) {
      const double seconds = std::chrono::duration<double>(now - rateStart_->first).count();
      rate_ = (megabytes->done - rateStart_->second) / seconds;
      rateStart_.emplace(now, megabytes->done);
    }
    text += " " + Formatted("%.2f", megabytes->done) + "/" + Formatted("%.2f MB", megabytes->total);
    if (rate_) text += " " + Formatted("%.2f MB/s", *rate_);
  }
  if (!state.line.empty()) text += "  " + state.line;
  return text;
}

}  // namespace tarnwick
