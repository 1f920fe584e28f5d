// The headless client. Until the boot sequence exists it steps an empty World and reports.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/core/world.h"

namespace {

int ParseFrames(int argc, char** argv, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--frames") {
      int frames = 0;
      auto [end, error] =
          std::from_chars(argv[i + 1], argv[i + 1] + std::strlen(argv[i + 1]), frames);
      if (error == std::errc() && *end == '\0' && frames >= 0) return frames;
      std::fprintf(stderr, "tarnwick: --frames takes a whole number of frames, not '%s'\n",
                   argv[i + 1]);
      return -1;
    }
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = ParseFrames(argc, argv, 600);
  if (frames < 0) return 2;
  engine::World world;
  world.GetLog().SetEcho(true);
  world.RunUntil([] { return false; }, frames);
  std::printf("tarnwick: stepped %lld frames, %.3f s of game time, %zu routines running\n",
              static_cast<long long>(world.GetTime().FrameCount()),
              world.GetTime().TimeSinceStart(), world.GetRoutines().RunningCount());
  return 0;
}
