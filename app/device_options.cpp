/*
 * Reads a screen size and a safe area from text and checks that the one holds the other. Both
 * parsers let Numbers split the text into integers and then check how many there are and their
 * ranges. The fit is a separate step, because the area is parsed without knowing the screen.
 */
#include "app/device_options.h"

#include <charconv>
#include <optional>
#include <vector>

namespace tarnwick {

namespace {

constexpr int kLargestSide = 16384;

// The whole numbers of `text` between the separators; none when a part is not one.
std::optional<std::vector<int>> Numbers(const std::string& text, char separator) {
  std::vector<int> numbers;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (true) {
    int number = 0;
    // from_chars takes no leading space or '+', but it does take '-', so the callers must check
    // the range.
    const auto [next, failed] = std::from_chars(at, end, number);
    if (failed != std::errc() || (next != end && *next != separator)) return std::nullopt;
    numbers.push_back(number);
    if (next == end) return numbers;
    // After a closing separator, as in "1080x", nothing is left to read; the next from_chars fails
    // and the text is refused.
    at = next + 1;
  }
}

}  // namespace

engine::Expected<ScreenSize> ParseScreenSize(const std::string& text) {
  auto numbers = Numbers(text, 'x');
  if (!numbers || numbers->size() != 2) {
    return engine::Failure("'" + text + "' is not WIDTHxHEIGHT in pixels, such as 1080x1920");
  }
  for (int side : *numbers) {
    if (side < 1 || side > kLargestSide) {
      return engine::Failure("'" + text + "': each side must be from 1 to 16384 pixels");
    }
  }
  return ScreenSize{(*numbers)[0], (*numbers)[1]};
}

engine::Expected<engine::Rect> ParseSafeArea(const std::string& text) {
  auto numbers = Numbers(text, ',');
  if (!numbers || numbers->size() != 4) {
    return engine::Failure("'" + text +
                           "' is not X,Y,WIDTH,HEIGHT in pixels, such as "
                           "0,80,1080,1760");
  }
  const std::vector<int>& n = *numbers;
  if (n[0] < 0 || n[1] < 0 || n[2] < 1 || n[3] < 1) {
    return engine::Failure("'" + text + "': x and y must be 0 or more, width and height above 0");
  }
  return engine::Rect(float(n[0]), float(n[1]), float(n[2]), float(n[3]));
}

engine::Status CheckSafeAreaOnScreen(const engine::Rect& safeArea, const ScreenSize& screen) {
  // Only the far edges are compared, as ParseSafeArea has already refused a negative x or y.
  // Touching the edge is allowed.
  if (safeArea.xMax() > float(screen.width) || safeArea.yMax() > float(screen.height)) {
    return engine::Failure("the safe area reaches beyond the screen of " +
                           std::to_string(screen.width) + "x" + std::to_string(screen.height));
  }
  return {};
}

}  // namespace tarnwick
